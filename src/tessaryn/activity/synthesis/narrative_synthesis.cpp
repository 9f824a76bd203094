#include "tessaryn/activity/synthesis/narrative_synthesis.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "tessaryn/activity/diary/diary_candidate.hpp"
#include "tessaryn/activity/diary/diary_context.hpp"
#include "tessaryn/activity/diary/memory_support.hpp"
#include "tessaryn/activity/diary/narrative_claims.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/synthesis/packet_reference.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityNarrativeSynthesis {
namespace {

using Code = ActivityProcessingFailure::Code;

constexpr std::string_view finalInstruction = "This is the final holistic account.";
constexpr std::string_view partialInstruction =
    "This is a partial context packet; preserve its useful developments for the later holistic pass.";

[[noreturn]] void fail(Code code) { throw ActivityProcessingFailure(code); }

std::size_t candidateLimit(ActivityDiaryLevel level) {
  return level == ActivityDiaryLevel::day ? maximumDayCandidates : maximumWindowCandidates;
}

void checkRequest(const ActivityDiaryRequest& request) {
  const auto& candidates = request.candidates;
  const bool longContext =
      request.context && hasMoreCharactersThan(request.context->text, ActivityDiaryContext::maximumSynthesisCharacters);
  if (candidates.empty() || candidates.size() > candidateLimit(request.level) || longContext ||
      !candidatesByID(candidates)) {
    fail(Code::noEvidence);
  }
}

// The position of each candidate in the request, so that cited candidates come in request order.
using CandidatePositions = std::unordered_map<std::string_view, std::size_t>;

CandidatePositions positionsOf(const std::vector<ActivityDiaryCandidate>& candidates) {
  CandidatePositions positions;
  positions.reserve(candidates.size());
  for (std::size_t index = 0; index < candidates.size(); ++index) positions.emplace(candidates[index].id, index);
  return positions;
}

/// A draft that passed the screening: its text and the packet nodes it cites, in its order.
struct AcceptedDraft {
  std::string text;
  std::vector<const Node*> cited;
  std::vector<std::size_t> candidates;  ///< Positions of the cited candidates, in request order.
};

// The key under which claims of the same wording fold into one.
std::string wordingKey(std::string_view text) { return collapsedWhitespace(lowercased(text)); }

std::vector<std::string> unitedIDs(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  std::vector<std::string> ids = first;
  ids.insert(ids.end(), second.begin(), second.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Claims of one wording become the first of them, citing what all of them cite, as long as a
// diary can store a claim citing that many facts; beyond that the first keeps its own.
std::vector<Node> folded(std::vector<Node> merged) {
  std::vector<Node> result;
  std::unordered_map<std::string, std::size_t> byKey;
  for (auto& node : merged) {
    auto [found, isNew] = byKey.emplace(wordingKey(node.text), result.size());
    if (isNew) {
      result.push_back(std::move(node));
      continue;
    }
    auto ids = unitedIDs(result[found->second].factIDs, node.factIDs);
    if (ids.size() <= maximumClaimFacts) result[found->second].factIDs = std::move(ids);
  }
  return result;
}

class NarrativeRun {
 public:
  NarrativeRun(const ActivityDiaryRequest& request, std::string_view model, const ActivityPromptFits& fits,
               const ActivityNarrativeWriting& write, const ActivityNarrativeVerification& verify,
               const std::stop_token& stop)
      : request_(request),
        model_(model),
        fits_(fits),
        write_(write),
        verify_(verify),
        stop_(stop),
        sources_(request),
        positions_(positionsOf(request.candidates)) {}

  ActivityDiaryResponse synthesize() {
    std::vector<Node> nodes;
    nodes.reserve(request_.candidates.size());
    for (const auto& candidate : request_.candidates) nodes.push_back(evidenceNode(candidate, sources_));
    for (std::size_t stage = 0;; ++stage) {
      throwIfCancelled(stop_);
      const auto packets = pack(nodes, request_, fits_, stop_);
      std::vector<Node> merged;
      for (const auto& packet : packets) writePacket(packet, packets.size() == 1, merged);
      auto next = folded(std::move(merged));
      if (next.empty()) fail(Code::invalidResponse);
      if (packets.size() == 1) return response(next);
      if (next.size() >= nodes.size() || stage == maximumRepackings) fail(Code::contextLimit);
      nodes = std::move(next);
    }
  }

 private:
  void writePacket(std::span<const Node> packet, bool onlyPacket, std::vector<Node>& merged) {
    const std::size_t limit = claimLimit(packet.size(), onlyPacket);
    std::string prompt = packetText(packet, request_);
    prompt.append("\nWrite at most ").append(std::to_string(limit)).append(" claims. ");
    prompt.append(onlyPacket ? finalInstruction : partialInstruction);
    const auto drafts = write_(writePrompt, prompt, stop_);
    modelCalls_ += 1;
    if (drafts.size() > limit) fail(Code::invalidResponse);
    std::vector<AcceptedDraft> accepted;
    for (const auto& draft : drafts) {
      if (auto screened = screen(draft, packet)) {
        accepted.push_back(std::move(*screened));
      } else {
        rejectedClaims_ += 1;
      }
    }
    for (const auto& draft : accepted) verifyDraft(draft, merged);
  }

  std::optional<AcceptedDraft> screen(const ActivityNarrativeDraftClaim& draft, std::span<const Node> packet) const {
    const auto& references = draft.factIDs;
    if (!screenClaimText(draft.text) || references.empty() || references.size() > maximumClaimReferences) {
      return std::nullopt;
    }
    AcceptedDraft accepted{draft.text, {}, {}};
    std::vector<bool> named(packet.size(), false);
    for (const auto& reference : references) {
      const auto position = packetReferencePosition(reference, packet.size());
      if (!position || named[*position]) return std::nullopt;
      named[*position] = true;
      accepted.cited.push_back(&packet[*position]);
    }
    accepted.candidates = citedCandidates(accepted.cited);
    if (!canBeStored(accepted)) return std::nullopt;
    return accepted;
  }

  std::vector<std::size_t> citedCandidates(const std::vector<const Node*>& cited) const {
    std::vector<std::size_t> positions;
    for (const Node* node : cited) {
      for (const auto& id : node->factIDs) {
        if (const auto found = positions_.find(id); found != positions_.end()) positions.push_back(found->second);
      }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
  }

  // A claim the answer returns must become a diary claim against the same facts: it may cite at
  // most 192 of them, and one that stands on attempts alone must say so.
  bool canBeStored(const AcceptedDraft& draft) const {
    if (draft.candidates.size() > maximumClaimFacts) return false;
    const bool onlyAttempts = std::all_of(draft.candidates.begin(), draft.candidates.end(), [&](std::size_t index) {
      const auto& candidate = request_.candidates[index];
      return isAttemptEvidence(candidate.evidenceBasis, candidate.text);
    });
    return respectsAttempts(draft.text, onlyAttempts);
  }

  void verifyDraft(const AcceptedDraft& draft, std::vector<Node>& merged) {
    std::string evidence;
    std::set<std::string> subjects;
    std::vector<std::string> ids;
    for (std::size_t position = 0; position < draft.candidates.size(); ++position) {
      const auto& candidate = request_.candidates[draft.candidates[position]];
      if (position > 0) evidence.push_back('\n');
      evidence.append(citedEvidenceLine(position, candidate));
      subjects.insert(candidate.subject);
      ids.push_back(candidate.id);
    }
    const std::string prompt = "[C0] " + draft.text + "\nCITED ORIGINAL EVIDENCE:\n" + evidence;
    if (!fits_(std::string(verifyPrompt) + prompt, stop_)) fail(Code::contextLimit);
    const auto supported = verify_(verifyPrompt, prompt, stop_);
    modelCalls_ += 1;
    const bool valid =
        supported.size() <= 1 && std::all_of(supported.begin(), supported.end(), [](std::int64_t n) { return n == 0; });
    if (!valid) fail(Code::invalidResponse);
    if (supported.empty()) {
      rejectedClaims_ += 1;
      return;
    }
    std::sort(ids.begin(), ids.end());
    merged.push_back(Node{draft.text, std::move(ids), synthesisDescription(subjects)});
  }

  static std::string synthesisDescription(const std::set<std::string>& subjects) {
    std::string description = "Source-linked synthesis of ";
    bool first = true;
    for (const auto& subject : subjects) {
      if (!first) description += "; ";
      description += subject;
      first = false;
    }
    return description + "; original event timing remains qualified";
  }

  ActivityDiaryResponse response(const std::vector<Node>& claims) const {
    auto answer = ActivityDiaryResponse::make(request_.revision, {});
    std::vector<ActivityNarrativeDraftClaim> drafts;
    drafts.reserve(claims.size());
    for (const auto& node : claims) drafts.push_back({node.text, node.factIDs});
    answer.claims = std::move(drafts);
    if (request_.context) answer.contextRevision = request_.context->revision;
    answer.model = std::string(model_);
    answer.rejectedClaims = rejectedClaims_;
    answer.modelCalls = modelCalls_;
    return answer;
  }

  const ActivityDiaryRequest& request_;
  std::string_view model_;
  const ActivityPromptFits& fits_;
  const ActivityNarrativeWriting& write_;
  const ActivityNarrativeVerification& verify_;
  std::stop_token stop_;
  SourceIndex sources_;
  CandidatePositions positions_;
  std::int64_t modelCalls_ = 0;
  std::int64_t rejectedClaims_ = 0;
};

}  // namespace

std::size_t claimLimit(std::size_t nodes, bool onlyPacket) {
  if (onlyPacket) return maximumFinalClaims;
  if (nodes >= 8) return 4;
  return std::max<std::size_t>(nodes, 2) / 2;
}

ActivityDiaryResponse synthesize(const ActivityDiaryRequest& request, std::string_view model,
                                 const ActivityPromptFits& fits, const ActivityNarrativeWriting& write,
                                 const ActivityNarrativeVerification& verify, const std::stop_token& stop) {
  checkRequest(request);
  return NarrativeRun(request, model, fits, write, verify, stop).synthesize();
}

}  // namespace tessaryn::ActivityNarrativeSynthesis
