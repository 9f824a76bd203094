#include "tessaryn/activity/synthesis/memory_synthesis.hpp"

#include <set>
#include <unordered_set>

#include "tessaryn/activity/diary/diary_context.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn::ActivityMemorySynthesis {
namespace {

using Code = ActivityProcessingFailure::Code;

[[noreturn]] void fail(Code code) { throw ActivityProcessingFailure(code); }

std::size_t candidateLimit(ActivityDiaryLevel level) {
  return level == ActivityDiaryLevel::day ? maximumDayCandidates : maximumWindowCandidates;
}

bool hasTooLongContext(const ActivityDiaryRequest& request) {
  return request.context &&
         hasMoreCharactersThan(request.context->text, ActivityDiaryContext::maximumSynthesisCharacters);
}

ActivityDiaryCandidatesByID checkedCandidates(const ActivityDiaryRequest& request) {
  const auto& candidates = request.candidates;
  if (candidates.empty() || candidates.size() > candidateLimit(request.level) || hasTooLongContext(request)) {
    fail(Code::noEvidence);
  }
  auto byID = candidatesByID(candidates);
  if (!byID) fail(Code::noEvidence);
  return std::move(*byID);
}

std::vector<PacketSpan> packSpans(std::span<const Node> nodes, const PacketFrame& frame, const ActivityPromptFits& fits,
                                  const std::stop_token& stop) {
  PacketProbe probe;
  probe.opening = std::string(systemPrompt);
  appendOpening(probe.opening, frame);
  probe.appendEntry = [&](std::string& out, std::size_t position, std::size_t node) {
    appendEntry(out, position, nodes[node]);
  };
  probe.closing = finalSuffix;
  return packGreedily(nodes.size(), probe, fits, stop);
}

std::string userPrompt(std::span<const Node> packet, const PacketFrame& frame, std::string_view suffix) {
  std::string prompt = packetText(packet, frame);
  prompt.append(suffix);
  return prompt;
}

void appendNode(std::vector<Node>& nodes, std::string text, const std::vector<std::string>& factIDs,
                std::string description) {
  nodes.push_back(Node{std::move(text), factIDs, std::move(description)});
}

// One run's evidence, counts and the rules that every pass shares.
class MemoryRun {
 public:
  MemoryRun(const ActivityDiaryRequest& request, std::string_view model, const ActivityPromptFits& fits,
            const ActivityMemoryGeneration& generate, const std::stop_token& stop)
      : request_(request),
        model_(model),
        fits_(fits),
        generate_(generate),
        stop_(stop),
        candidates_(checkedCandidates(request)),
        frame_(PacketFrame::of(request)),
        partialFrame_(frame_.partial()) {}

  ActivityMemoryResponse synthesize() {
    std::vector<Node> nodes = evidenceLines(request_);
    for (std::size_t stage = 0;; ++stage) {
      throwIfCancelled(stop_);
      const auto packets = packSpans(nodes, frame_, fits_, stop_);
      if (packets.empty()) fail(Code::contextLimit);
      if (packets.size() == 1)
        return finalPass(std::span<const Node>(nodes).subspan(packets[0].first, packets[0].count));
      std::vector<Node> next = partialStage(nodes, packets);
      if (next.empty() || next.size() >= nodes.size() || stage == maximumRepackings) fail(Code::contextLimit);
      modelCalls_ += static_cast<std::int64_t>(packets.size());
      nodes = std::move(next);
    }
  }

 private:
  std::vector<Node> partialStage(std::span<const Node> nodes, const std::vector<PacketSpan>& packets) {
    std::vector<Node> next;
    for (const PacketSpan& span : packets) {
      throwIfCancelled(stop_);
      const auto packet = nodes.subspan(span.first, span.count);
      const std::string prompt = userPrompt(packet, partialFrame_, partialSuffix);
      const ActivityMemoryDraft draft = generate_(systemPrompt, prompt, stop_);
      auto produced = partialNodes(finishDraft(draft, packet, candidates_, droppedItems_));
      std::move(produced.begin(), produced.end(), std::back_inserter(next));
    }
    return next;
  }

  ActivityMemoryResponse finalPass(std::span<const Node> packet) {
    const std::string prompt = userPrompt(packet, frame_, finalSuffix);
    const ActivityMemoryDraft draft = generate_(systemPrompt, prompt, stop_);
    ActivityMemoryResponse response;
    response.draft = finishDraft(draft, packet, candidates_, droppedItems_);
    if (response.draft.sections.empty() && response.draft.openItems.empty()) fail(Code::invalidResponse);
    response.model = std::string(model_);
    response.modelCalls = modelCalls_ + 1;
    response.droppedItems = droppedItems_;
    if (request_.context) response.contextRevision = request_.context->revision;
    requireValidMemory(response);
    return response;
  }

  // What a run returns must make a memory that the window's facts accept; a draft whose texts
  // nothing could save, or counts beyond a memory's limits, is refused here rather than later.
  void requireValidMemory(const ActivityMemoryResponse& response) const {
    const auto memory = ActivityMemory::make(response.draft, response.model, response.modelCalls, response.droppedItems,
                                             response.contextRevision);
    // Only cited IDs are looked up, so the check needs those of them that are candidates, not all.
    std::set<std::string, std::less<>> known;
    for (auto& id : memory.allFactIDs()) {
      if (candidates_.contains(id)) known.insert(std::move(id));
    }
    if (!memory.validate(known)) fail(Code::invalidResponse);
  }

  const ActivityDiaryRequest& request_;
  std::string_view model_;
  const ActivityPromptFits& fits_;
  const ActivityMemoryGeneration& generate_;
  std::stop_token stop_;
  ActivityDiaryCandidatesByID candidates_;
  PacketFrame frame_;
  PacketFrame partialFrame_;
  std::int64_t modelCalls_ = 0;
  std::int64_t droppedItems_ = 0;
};

}  // namespace

std::vector<std::span<const Node>> pack(std::span<const Node> nodes, const ActivityDiaryRequest& request,
                                        const ActivityPromptFits& fits, const std::stop_token& stop) {
  std::vector<std::span<const Node>> packets;
  for (const PacketSpan& span : packSpans(nodes, PacketFrame::of(request), fits, stop)) {
    packets.push_back(nodes.subspan(span.first, span.count));
  }
  return packets;
}

std::vector<Node> partialNodes(const ActivityMemoryDraft& finished) {
  std::vector<Node> nodes;
  for (const auto& section : finished.sections) {
    for (const auto& item : section.items) {
      appendNode(nodes, item.text, item.factIDs, "partial synthesis \u00B7 " + section.heading);
    }
  }
  for (const auto& item : finished.openItems) {
    appendNode(nodes, "Open item: " + item.text, item.factIDs, "partial synthesis \u00B7 open item");
  }
  for (const auto& entity : finished.entities) {
    if (entity.factIDs.empty()) continue;
    appendNode(nodes, "Entity " + entity.name + ": " + entity.meaning, entity.factIDs,
               "partial synthesis \u00B7 entity");
  }
  return nodes;
}

ActivityMemoryResponse synthesize(const ActivityDiaryRequest& request, std::string_view model,
                                  const ActivityPromptFits& fits, const ActivityMemoryGeneration& generate,
                                  const std::stop_token& stop) {
  return run(request, model, fits, generate, stop);
}

ActivityMemoryResponse run(const ActivityDiaryRequest& request, std::string_view model, const ActivityPromptFits& fits,
                           const ActivityMemoryGeneration& generate, const std::stop_token& stop) {
  return MemoryRun(request, model, fits, generate, stop).synthesize();
}

}  // namespace tessaryn::ActivityMemorySynthesis
