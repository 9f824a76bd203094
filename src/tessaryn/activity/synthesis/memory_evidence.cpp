#include "tessaryn/activity/synthesis/memory_evidence.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tessaryn/activity/synthesis/memory_prompts.hpp"
#include "tessaryn/activity/synthesis/prompt_time.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn::ActivityMemorySynthesis {
namespace {

constexpr std::string_view separator = " \u00B7 ";
constexpr std::size_t sourcesLookedAt = 2;
constexpr std::size_t sourceTitleCharacters = 70;
constexpr std::size_t subjectCharacters = 90;
constexpr double lastSightingShownAfterSeconds = 60;

std::string_view basisLabel(const std::optional<ActivityEvidenceBasis>& basis) {
  switch (basis.value_or(ActivityEvidenceBasis::visibleMaterial)) {
    case ActivityEvidenceBasis::visibleMaterial:
      return "visibleMaterial";
    case ActivityEvidenceBasis::draft:
      return "draft";
    case ActivityEvidenceBasis::clipboard:
      return "clipboard";
    case ActivityEvidenceBasis::observedInteraction:
      return "observedInteraction";
  }
  return "visibleMaterial";
}

std::string_view roleLabel(const std::optional<ActivityWorkRole>& role) {
  switch (role.value_or(ActivityWorkRole::report)) {
    case ActivityWorkRole::request:
      return "request";
    case ActivityWorkRole::question:
      return "question";
    case ActivityWorkRole::navigation:
      return "navigation";
    case ActivityWorkRole::attempt:
      return "attempt";
    case ActivityWorkRole::stateChange:
      return "stateChange";
    case ActivityWorkRole::report:
      return "report";
    case ActivityWorkRole::decision:
      return "decision";
    case ActivityWorkRole::blocker:
      return "blocker";
  }
  return "report";
}

// Titles of the first two known sources, less those the subject already names.
std::vector<std::string_view> sourceTitles(const ActivityDiaryCandidate& candidate, const SourcesByID& sources) {
  std::vector<std::string_view> titles;
  if (!candidate.sourceReferenceIDs) return titles;
  const auto& ids = *candidate.sourceReferenceIDs;
  for (std::size_t index = 0; index < std::min(ids.size(), sourcesLookedAt); ++index) {
    const auto found = sources.find(ids[index]);
    if (found == sources.end()) continue;
    const std::string_view title = characterPrefix(found->second->title, sourceTitleCharacters);
    if (candidate.subject.find(title) == std::string::npos) titles.push_back(title);
  }
  return titles;
}

std::string description(const ActivityDiaryCandidate& candidate, const SourcesByID& sources) {
  std::string line = PromptTime::clock(candidate.observedAt);
  line.append(separator).append(basisLabel(candidate.evidenceBasis));
  line.append(separator).append(roleLabel(candidate.workRole));
  line.append(separator).append(characterPrefix(candidate.subject, subjectCharacters));
  const auto& last = candidate.lastObservedAt;
  if (last && *last - candidate.observedAt >= lastSightingShownAfterSeconds) {
    line.append(separator).append("until ").append(PromptTime::clock(*last));
  }
  const auto titles = sourceTitles(candidate, sources);
  for (std::size_t index = 0; index < titles.size(); ++index) {
    line.append(index == 0 ? std::string(separator) + "src: " : std::string(" | ")).append(titles[index]);
  }
  return line;
}

void appendHeader(std::string& out, const PacketFrame& frame) {
  out.append(frame.level == ActivityDiaryLevel::day ? "Daily" : "10 minutes");
  out.append(" window ").append(frame.windowID).append(" on ").append(frame.date);
  out.append(" (times are UTC). Missing child summaries: ").append(std::to_string(frame.missingSummaries));
  out.append("; facts omitted upstream: ").append(std::to_string(frame.omittedFacts));
  out.append(". Coverage gaps remain gaps.\n");
}

void appendBackground(std::string& out, const ActivityDiaryContext& context) {
  out.append("PRIOR WINDOW BACKGROUND ONLY (not evidence of current activity), ending ");
  out.append(PromptTime::iso8601(context.endedAt)).append(":\n");
  out.append(context.text).append("\nEND BACKGROUND\n\n");
}

void appendTimeline(std::string& out, const std::vector<ActivityTimelineEntry>& timeline) {
  out.append("FOCUS TIMELINE (UTC, foreground windows; attention only, not work):\n");
  for (std::size_t index = 0; index < timeline.size(); ++index) {
    if (index > 0) out.push_back('\n');
    out.append(timelineLine(timeline[index]));
  }
  out.append("\n\n");
}

}  // namespace

SourcesByID sourcesByID(const ActivityDiaryRequest& request) {
  SourcesByID sources;
  if (!request.sourceReferences) return sources;
  sources.reserve(request.sourceReferences->size());
  for (const auto& reference : *request.sourceReferences) sources.emplace(reference.id, &reference);
  return sources;
}

std::vector<Node> evidenceLines(const ActivityDiaryRequest& request) {
  const SourcesByID sources = sourcesByID(request);
  std::vector<Node> nodes;
  nodes.reserve(request.candidates.size());
  for (const auto& candidate : request.candidates) nodes.push_back(evidenceNode(candidate, sources));
  return nodes;
}

Node evidenceNode(const ActivityDiaryCandidate& candidate, const SourcesByID& sources) {
  return Node{candidate.text, {candidate.id}, description(candidate, sources)};
}

std::string timelineLine(const ActivityTimelineEntry& entry) {
  // Truncated toward zero; anything under two minutes, or a span that runs backwards, shows as one.
  const double minutes = std::trunc((entry.endedAt - entry.startedAt) / 60);
  const std::string shown = !(minutes >= 2) ? "1" : std::to_string(static_cast<std::int64_t>(minutes));
  return PromptTime::hourMinute(entry.startedAt) + " " + entry.appName + std::string(separator) + entry.title + " (" +
         shown + " min)";
}

PacketFrame PacketFrame::of(const ActivityDiaryRequest& request) {
  PacketFrame frame;
  frame.level = request.level;
  frame.windowID = request.id;
  frame.date = request.candidates.empty() ? "unknown date" : PromptTime::day(request.candidates.front().observedAt);
  frame.missingSummaries = request.missingSummaries.value_or(0);
  frame.omittedFacts = request.omittedFacts.value_or(0);
  frame.context = request.context ? &*request.context : nullptr;
  frame.timeline = request.timeline && !request.timeline->empty() ? &*request.timeline : nullptr;
  return frame;
}

PacketFrame PacketFrame::partial() const {
  PacketFrame frame = *this;
  frame.missingSummaries = 0;
  frame.omittedFacts = 0;
  frame.context = nullptr;
  frame.timeline = nullptr;
  return frame;
}

void appendOpening(std::string& out, const PacketFrame& frame) {
  appendHeader(out, frame);
  if (frame.context) appendBackground(out, *frame.context);
  if (frame.timeline) appendTimeline(out, *frame.timeline);
  out.append("EVIDENCE:\n");
}

void appendEntry(std::string& out, std::size_t position, const Node& node) {
  if (position > 0) out.append("\n\n");
  out.append("[E").append(std::to_string(position)).append("] ");
  out.append(node.description).append("\n").append(node.text);
}

std::string packetText(std::span<const Node> nodes, const PacketFrame& frame) {
  std::string text;
  appendOpening(text, frame);
  for (std::size_t position = 0; position < nodes.size(); ++position) appendEntry(text, position, nodes[position]);
  return text;
}

std::string packetText(std::span<const Node> nodes, const ActivityDiaryRequest& request) {
  return packetText(nodes, PacketFrame::of(request));
}

std::string finalUserPrompt(const ActivityDiaryRequest& request) {
  const auto nodes = evidenceLines(request);
  return packetText(nodes, request) + std::string(finalSuffix);
}

}  // namespace tessaryn::ActivityMemorySynthesis
