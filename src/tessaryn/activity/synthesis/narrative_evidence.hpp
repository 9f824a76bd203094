#pragma once

#include <cstddef>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/synthesis/model_calls.hpp"

namespace tessaryn::ActivityNarrativeSynthesis {

// The evidence of an on-device narrative: one node per candidate fact (or per verified claim in
// later stages) with a line of provenance, numbered [E0], [E1] … in every packet under a header
// that states the level and the known coverage gaps. Times are UTC in whole seconds.

/// One evidence node; never encoded.
struct Node {
  std::string text;
  std::vector<std::string> factIDs;  ///< The request's candidates behind the text.
  std::string description;           ///< One line of provenance shown before the text.

  bool operator==(const Node&) const = default;
};

/// Positions of a request's source references by ID, so that a candidate finds its references
/// without a walk over all of them. A view of the request.
class SourceIndex {
 public:
  explicit SourceIndex(const ActivityDiaryRequest& request);

  /// The first four references that a candidate names, in the request's order.
  std::vector<const ActivitySourceReference*> referencesOf(const ActivityDiaryCandidate& candidate) const;

 private:
  const std::vector<ActivitySourceReference>* references_ = nullptr;
  std::unordered_map<std::string_view, std::vector<std::size_t>> positions_;
};

/// The node of a candidate: its text under "subject; observed …; last seen …; basis …; document …;
/// sources …".
Node evidenceNode(const ActivityDiaryCandidate& candidate, const ActivityDiaryRequest& request);
Node evidenceNode(const ActivityDiaryCandidate& candidate, const SourceIndex& sources);

/// The header (with the prior window's background when the request has one) before the entries.
void appendOpening(std::string& out, const ActivityDiaryRequest& request);
/// The entry of a node at `position` in its packet, after a blank line unless it is the first.
void appendEntry(std::string& out, std::size_t position, const Node& node);

/// The opening and the entries of `nodes`, ending with the last text.
std::string packetText(std::span<const Node> nodes, const ActivityDiaryRequest& request);

/// The packets of `nodes`: each but the last the longest run that, after the writing instructions
/// and with room for the instruction line, still fits. No nodes give no packets and no call.
/// Throws `ActivityProcessingFailure` (`contextLimit`) when a node does not fit alone, and whatever
/// `fits` throws.
std::vector<std::span<const Node>> pack(std::span<const Node> nodes, const ActivityDiaryRequest& request,
                                        const ActivityPromptFits& fits, const std::stop_token& stop);

/// "[S1] visibleMaterial · subject · observed 2026-01-01T09:30:00Z", a line feed and the text.
std::string citedEvidenceLine(std::size_t position, const ActivityDiaryCandidate& candidate);

}  // namespace tessaryn::ActivityNarrativeSynthesis
