#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessaryn/activity/diary/diary_request.hpp"

namespace tessaryn::ActivityMemorySynthesis {

// The evidence that a memory pass shows the model: one node per candidate fact (or per line of a
// partial draft), numbered [E0], [E1] … in every packet, under a header that says which window this
// is and which gaps its coverage has. Times are UTC.

/// One evidence node.
struct Node {
  std::string text;                  ///< The literal evidence.
  std::vector<std::string> factIDs;  ///< The candidates it stands for.
  std::string description;           ///< The heading line shown above the text.

  bool operator==(const Node&) const = default;
};

/// A request's source references by ID; of repeated IDs the first counts. A view of the request.
using SourcesByID = std::unordered_map<std::string_view, const ActivitySourceReference*>;
SourcesByID sourcesByID(const ActivityDiaryRequest& request);

/// One node per candidate, in candidate order.
std::vector<Node> evidenceLines(const ActivityDiaryRequest& request);

/// The node of a candidate: its whole text under "09:14:03 · visibleMaterial · report · subject",
/// then " · until" its last sighting when that came a minute or more later, then the titles of its
/// first two known sources that its subject does not already name.
Node evidenceNode(const ActivityDiaryCandidate& candidate, const SourcesByID& sources);

/// "09:14 Xcode · Package.swift (3 min)".
std::string timelineLine(const ActivityTimelineEntry& entry);

/// What a packet's text takes from its request: everything but the nodes.
struct PacketFrame {
  ActivityDiaryLevel level = ActivityDiaryLevel::tenMinutes;
  std::string_view windowID;
  std::string date;  ///< Of the request's first candidate, "yyyy-MM-dd".
  std::int64_t missingSummaries = 0;
  std::int64_t omittedFacts = 0;
  const ActivityDiaryContext* context = nullptr;  ///< The prior window's background.
  const std::vector<ActivityTimelineEntry>* timeline = nullptr;

  /// The frame of the whole request. A view of it.
  static PacketFrame of(const ActivityDiaryRequest& request);
  /// The frame of a partial packet: no background, no timeline, no counted gaps.
  PacketFrame partial() const;
};

/// Writes the header, the background, the timeline and "EVIDENCE:\n".
void appendOpening(std::string& out, const PacketFrame& frame);
/// Writes the entry of a node at `position` in its packet, after a blank line unless it is the first.
void appendEntry(std::string& out, std::size_t position, const Node& node);

/// The packet text of `nodes` for `frame`: the opening and the entries, ending with the last text.
std::string packetText(std::span<const Node> nodes, const PacketFrame& frame);
std::string packetText(std::span<const Node> nodes, const ActivityDiaryRequest& request);

/// The user prompt of a request whose evidence fits one packet: all its nodes and the final suffix.
std::string finalUserPrompt(const ActivityDiaryRequest& request);

}  // namespace tessaryn::ActivityMemorySynthesis
