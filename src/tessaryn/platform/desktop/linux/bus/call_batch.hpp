#pragma once

#include <systemd/sd-bus.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"
#include "tessaryn/platform/desktop/linux/bus/message.hpp"
#include "tessaryn/platform/desktop/linux/bus/refused_text.hpp"

namespace tessaryn::desktop::bus {

/// Method calls sent together and answered together: each call is sent as it is queued, so that the
/// application answers the first while the rest are still being put together, and `wait` sends
/// what the limit on calls in flight held back and collects the replies until all are in or the
/// deadline passes. Many questions to an application thus cost one round trip instead of one each. A call goes through
/// the connection that the batch's connection routes its destination to (`Connection::routeOf`), which the batch
/// holds for its life. Calls still open when the batch is destroyed are dropped.
class CallBatch {
 public:
  /// Calls in flight at once; more wait for earlier replies, as the bus limits open calls.
  static constexpr std::size_t maximumInFlight = 4096;

  explicit CallBatch(Connection& connection) : connection_(connection) {}
  CallBatch(const CallBatch&) = delete;
  CallBatch& operator=(const CallBatch&) = delete;
  ~CallBatch();

  /// Queues a call; answers its index. `signature` and `arguments` are as for
  /// `sd_bus_message_append`, with text as `const char*`.
  template <typename... Arguments>
  std::size_t call(const std::string& destination, const std::string& path, const char* interface, const char* member,
                   const char* signature = nullptr, Arguments... arguments);

  /// Queues a question for a range of an element's text. An answer that the bus library refuses to
  /// read, for a noncharacter in the text, is read again in pieces before `wait` returns (see
  /// `readInPieces`); when that fails, the reply still `refusesString`.
  std::size_t callText(const TextRangeCall& text);

  /// Sends what is queued and waits until every call is answered, `deadline` passes, or the
  /// connection's call limit ends the wait: its deadline, a stop, which is looked for every 50 ms,
  /// or answers that grew memory past its bound, which is asked once answers of
  /// `memoryCheckBytes` have come in since it was last asked.
  void wait(Deadline deadline);
  /// Asking the process's memory costs a read of a file, too much to ask after each small answer.
  static constexpr std::uint64_t memoryCheckBytes = std::uint64_t{1} << 20;

  /// The index of a call that was not made; its reply is empty.
  static constexpr std::size_t noCall = SIZE_MAX;

  /// The reply of a call; an empty message when the call failed, was refused, is unanswered, or
  /// was not made.
  const Message& reply(std::size_t index) const;
  /// Whether the call was answered, with a reply or with an error: false for a call that was not
  /// made, whose answer had not come when the wait ended, or whose connection failed.
  bool answered(std::size_t index) const { return index < calls_.size() && calls_[index].answered; }
  std::size_t size() const { return calls_.size(); }

  /// Lets go of a call's reply once it has been read; `answered` still tells of it.
  void release(std::size_t index);

  /// What was copied out of one answer: how many bytes, and the calls whose replies it was read
  /// from, which are let go of once it is copied. `Calls` is any range of call indices.
  template <typename Calls>
  struct Copied {
    std::uint64_t bytes = 0;
    Calls calls;
  };

  /// Copies the `answers` out after the wait, each in turn: `copy(answer)` copies out what it needs
  /// of one and answers what it `Copied`, and the replies it names are let go of before the next.
  /// Replies read one by one and let go of, while the batch holds the rest, take memory only for
  /// what is copied out of them, not for every reply and every copy at once. Once the copies have
  /// taken memory past the call limit's bound, which is asked each time `memoryCheckBytes` more have
  /// been copied, every answer left is handed to `passOver(answer)` instead, its replies unread;
  /// without `passOver`, it is left as it is.
  template <std::ranges::input_range Answers, typename Copy, typename PassOver>
  void copyInTurn(Answers&& answers, Copy copy, PassOver passOver);
  template <std::ranges::input_range Answers, typename Copy>
  void copyInTurn(Answers&& answers, Copy copy) {
    copyInTurn(std::forward<Answers>(answers), std::move(copy), [](auto&&) {});
  }

 private:
  struct Call {
    CallBatch* batch = nullptr;
    Connection* connection = nullptr;
    sd_bus_message* request = nullptr;
    sd_bus_slot* slot = nullptr;
    /// The serial the bus library gave the call when it sent it, which its answer names.
    std::uint64_t cookie = 0;
    Message reply;
    bool answered = false;
    bool finished = false;
    std::optional<TextRangeCall> text;
  };

  static int onReply(sd_bus_message* message, void* userdata, sd_bus_error* error);
  sd_bus_message* newCall(Connection& connection, const std::string& destination, const std::string& path,
                          const char* interface, const char* member);
  std::size_t queue(Connection& connection, sd_bus_message* request, bool argumentsAppended);
  void sendQueued(Deadline deadline);
  /// The deadline of the calls sent before `wait` names one: that of the connection's call limit.
  Deadline sendingDeadline() const;
  bool stopRequested() const;
  std::uint64_t bytesReceived() const;
  bool hasOutgrownMemory(std::uint64_t& receivedWhenAsked) const;
  bool keepsWithinMemory(std::uint64_t copiedBytes);
  void abandon(Connection* connection);
  int endDroppedAnswers(Connection& connection);
  int processReplies();
  bool waitForReplies(std::uint64_t microseconds);
  void finish(Call& call);
  void readRefusedTexts(Deadline deadline);

  Connection& connectionFor(const std::string& destination);

  Connection& connection_;
  std::vector<Connection*> connectionsUsed_;
  /// The connections of their own that calls were routed to, held until the batch ends.
  std::vector<std::shared_ptr<Connection>> routed_;
  std::deque<Call> calls_;  // A deque keeps each call where the bus's callback expects it.
  std::size_t nextToSend_ = 0;
  std::uint64_t copiedSinceAsked_ = 0;
  bool outgrownWhileCopying_ = false;
  std::size_t inFlight_ = 0;
  std::size_t unfinished_ = 0;
};

template <typename... Arguments>
std::size_t CallBatch::call(const std::string& destination, const std::string& path, const char* interface,
                            const char* member, const char* signature, Arguments... arguments) {
  Connection& connection = connectionFor(destination);
  sd_bus_message* request = newCall(connection, destination, path, interface, member);
  bool appended = request != nullptr;
  if (appended && signature != nullptr) appended = sd_bus_message_append(request, signature, arguments...) >= 0;
  return queue(connection, request, appended);
}

template <std::ranges::input_range Answers, typename Copy, typename PassOver>
void CallBatch::copyInTurn(Answers&& answers, Copy copy, PassOver passOver) {
  std::uint64_t copied = 0;
  for (auto&& answer : answers) {
    if (!keepsWithinMemory(copied)) {
      passOver(answer);
      continue;
    }
    const auto taken = copy(answer);
    copied = taken.bytes;
    for (const std::size_t call : taken.calls) release(call);
  }
}

}  // namespace tessaryn::desktop::bus
