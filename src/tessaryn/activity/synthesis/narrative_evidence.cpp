#include "tessaryn/activity/synthesis/narrative_evidence.hpp"

#include <algorithm>

#include "tessaryn/activity/synthesis/narrative_prompts.hpp"
#include "tessaryn/activity/synthesis/packet_packing.hpp"
#include "tessaryn/activity/synthesis/prompt_time.hpp"
#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn::ActivityNarrativeSynthesis {
namespace {

constexpr std::size_t sourcesShown = 4;

std::string_view basisWord(const std::optional<ActivityEvidenceBasis>& basis) {
  return caseName(basis.value_or(ActivityEvidenceBasis::visibleMaterial));
}

std::string sourceText(const std::vector<const ActivitySourceReference*>& references) {
  std::string text;
  for (std::size_t index = 0; index < references.size(); ++index) {
    if (index > 0) text += ", ";
    text += references[index]->title + " (" + std::string(caseName(references[index]->kind)) + ")";
  }
  return text;
}

}  // namespace

SourceIndex::SourceIndex(const ActivityDiaryRequest& request) {
  if (!request.sourceReferences) return;
  references_ = &*request.sourceReferences;
  for (std::size_t position = 0; position < references_->size(); ++position) {
    positions_[(*references_)[position].id].push_back(position);
  }
}

std::vector<const ActivitySourceReference*> SourceIndex::referencesOf(const ActivityDiaryCandidate& candidate) const {
  std::vector<const ActivitySourceReference*> matched;
  if (!references_ || !candidate.sourceReferenceIDs) return matched;
  std::vector<std::size_t> positions;
  for (const auto& id : *candidate.sourceReferenceIDs) {
    if (const auto found = positions_.find(id); found != positions_.end()) {
      positions.insert(positions.end(), found->second.begin(), found->second.end());
    }
  }
  // A candidate that names one ID twice still shows its reference once.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (std::size_t index = 0; index < std::min(positions.size(), sourcesShown); ++index) {
    matched.push_back(&(*references_)[positions[index]]);
  }
  return matched;
}

Node evidenceNode(const ActivityDiaryCandidate& candidate, const ActivityDiaryRequest& request) {
  return evidenceNode(candidate, SourceIndex(request));
}

Node evidenceNode(const ActivityDiaryCandidate& candidate, const SourceIndex& sources) {
  std::string description = candidate.subject;
  description += "; observed " + PromptTime::iso8601(candidate.observedAt);
  description += "; last seen " + PromptTime::iso8601(candidate.lastObservedAt.value_or(candidate.observedAt));
  description += "; basis " + std::string(basisWord(candidate.evidenceBasis));
  description += "; document " + candidate.sourceDocumentID.value_or("unverified");
  description += "; sources " + sourceText(sources.referencesOf(candidate));
  return Node{candidate.text, {candidate.id}, std::move(description)};
}

void appendOpening(std::string& out, const ActivityDiaryRequest& request) {
  out.append(request.level == ActivityDiaryLevel::day ? "Daily" : "10 minutes");
  out.append(" account. Missing summaries: ").append(std::to_string(request.missingSummaries.value_or(0)));
  out.append("; facts omitted upstream: ").append(std::to_string(request.omittedFacts.value_or(0)));
  out.append(". Coverage gaps remain gaps.\n");
  if (request.context) {
    out.append("PRIOR WINDOW BACKGROUND ONLY, ending ").append(PromptTime::iso8601(request.context->endedAt));
    out.append(":\n").append(request.context->text).append("\nEND BACKGROUND\n");
  }
}

void appendEntry(std::string& out, std::size_t position, const Node& node) {
  if (position > 0) out.append("\n\n");
  out.append("[E").append(std::to_string(position)).append("] ");
  out.append(node.description).append("\n").append(node.text);
}

std::string packetText(std::span<const Node> nodes, const ActivityDiaryRequest& request) {
  std::string text;
  appendOpening(text, request);
  for (std::size_t position = 0; position < nodes.size(); ++position) appendEntry(text, position, nodes[position]);
  return text;
}

std::vector<std::span<const Node>> pack(std::span<const Node> nodes, const ActivityDiaryRequest& request,
                                        const ActivityPromptFits& fits, const std::stop_token& stop) {
  static const std::string reserve(instructionReserve, ' ');
  PacketProbe probe;
  probe.opening = std::string(writePrompt);
  appendOpening(probe.opening, request);
  probe.appendEntry = [&](std::string& out, std::size_t position, std::size_t node) {
    appendEntry(out, position, nodes[node]);
  };
  probe.closing = reserve;
  std::vector<std::span<const Node>> packets;
  for (const PacketSpan& span : packGreedily(nodes.size(), probe, fits, stop)) {
    packets.push_back(nodes.subspan(span.first, span.count));
  }
  return packets;
}

std::string citedEvidenceLine(std::size_t position, const ActivityDiaryCandidate& candidate) {
  return "[S" + std::to_string(position) + "] " + std::string(basisWord(candidate.evidenceBasis)) + " \u00B7 " +
         candidate.subject + " \u00B7 observed " + PromptTime::iso8601(candidate.observedAt) + "\n" + candidate.text;
}

}  // namespace tessaryn::ActivityNarrativeSynthesis
