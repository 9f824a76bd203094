#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaryn/activity/text/content_region.hpp"
#include "tessaryn/activity/text/interface_role.hpp"

namespace tessaryn {

/// A rectangle in the desktop's screen coordinates: points, origin at the top left, y growing
/// downward. Not stored.
struct ActivityRegionBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const ActivityRegionBounds&) const = default;
};

/// A rectangle that may be the window's main content area, with the role and subrole of the element
/// that spans it.
struct ActivityContentCropCandidate {
  ActivityRegionBounds bounds;
  ActivityRole role = ActivityRole::none;
  ActivitySubrole subrole = ActivitySubrole::none;

  /// The name of the subrole when it is the main landmark, otherwise that of the role: the name the
  /// window context keeps beside the chosen area.
  std::string label() const;

  bool operator==(const ActivityContentCropCandidate&) const = default;
};

/// Whether a node belongs to a window's navigation chrome, its main content or neither, how a
/// region passes down the tree, and which candidate rectangle is the main area. Pure.
namespace ActivityContentRegionPolicy {

/// The region of one node from its role, subrole and where its frame lies in the window.
ActivityContentRegion region(ActivityRole role, ActivitySubrole subrole,
                             const std::optional<ActivityRegionBounds>& frame, const ActivityRegionBounds& window);

/// The region that applies to a node below a parent of region `inherited`: navigation is never
/// left once entered, and a node of unknown region takes its parent's.
ActivityContentRegion effectiveRegion(ActivityContentRegion inherited, ActivityContentRegion own);

/// The candidate that is the window's main area, or nothing for an empty list. `order` is the
/// caller's number of each candidate (its finding order) and decides the last ties; `reference`,
/// when given, prefers the candidates that hold its centre.
std::optional<ActivityContentCropCandidate> mainCandidate(
    const std::vector<std::pair<std::int64_t, ActivityContentCropCandidate>>& candidates,
    const std::optional<ActivityRegionBounds>& reference);

/// The window without its left 24 %, its top 12 % and a 2 % margin on the right and at the bottom:
/// the area read when no candidate was found.
ActivityRegionBounds fallbackCrop(const ActivityRegionBounds& window);

/// The content region with this number, or nothing outside 0...2.
std::optional<ActivityContentRegion> regionFromNumber(std::int64_t number);

}  // namespace ActivityContentRegionPolicy
}  // namespace tessaryn
