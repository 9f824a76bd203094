#include "tessaryn/platform/desktop/linux/bus/refused_text.hpp"

#include <algorithm>
#include <vector>

#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::bus {

namespace {

constexpr const char* replacement = "\xEF\xBF\xBD";  // U+FFFD

// A range of code points still to be read, or read.
struct Piece {
  int start = 0;
  int end = 0;
  std::optional<std::string> text;
};

std::optional<int> lengthOf(Connection& connection, const TextRangeCall& call, Deadline deadline) {
  CallBatch batch(connection);
  const auto index = batch.call(call.destination, call.path, "org.freedesktop.DBus.Properties", "Get", "ss",
                                call.interface.c_str(), "CharacterCount");
  batch.wait(deadline);
  return batch.reply(index).readVariantInt32();
}

// Asks for every piece not yet read, all in one batch, counting the questions; a refused piece of
// one code point is that code point, a longer one is halved for the next round. Answers false when
// a piece is unanswered.
bool readRound(Connection& connection, const TextRangeCall& call, std::vector<Piece>& pieces, int& questions,
               Deadline deadline) {
  CallBatch batch(connection);
  std::vector<std::size_t> calls(pieces.size(), CallBatch::noCall);
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    if (pieces[index].text) continue;
    calls[index] = batch.call(call.destination, call.path, call.interface.c_str(), call.member.c_str(), "ii",
                              pieces[index].start, pieces[index].end);
    ++questions;
  }
  batch.wait(deadline);
  std::vector<Piece> next;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    Piece& piece = pieces[index];
    if (piece.text) {
      next.push_back(std::move(piece));
      continue;
    }
    const Message& reply = batch.reply(calls[index]);
    if (auto text = reply.readString()) {
      piece.text = std::move(text);
      next.push_back(std::move(piece));
    } else if (!reply.refusesString()) {
      return false;
    } else if (piece.end - piece.start <= 1) {
      next.push_back({piece.start, piece.end, std::string(replacement)});
    } else {
      const int middle = piece.start + (piece.end - piece.start) / 2;
      next.push_back({piece.start, middle, std::nullopt});
      next.push_back({middle, piece.end, std::nullopt});
    }
  }
  pieces = std::move(next);
  return true;
}

bool allRead(const std::vector<Piece>& pieces) {
  return std::ranges::all_of(pieces, [](const Piece& piece) { return piece.text.has_value(); });
}

}  // namespace

std::optional<std::string> readInPieces(Connection& connection, const TextRangeCall& call, Deadline deadline) {
  const auto end = call.end >= 0 ? std::optional(call.end) : lengthOf(connection, call, deadline);
  if (!end || *end <= call.start) return std::nullopt;
  std::vector<Piece> pieces{{call.start, *end, std::nullopt}};
  int questions = 0;
  while (!allRead(pieces)) {
    const auto unread = std::ranges::count_if(pieces, [](const Piece& piece) { return !piece.text; });
    if (questions + unread > maximumPieceQuestions) return std::nullopt;
    if (deadline.hasPassed() || !readRound(connection, call, pieces, questions, deadline)) return std::nullopt;
  }
  std::string text;
  for (const auto& piece : pieces) text += piece.text.value_or("");
  return text;
}

}  // namespace tessaryn::desktop::bus
