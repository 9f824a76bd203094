#pragma once

#include <optional>
#include <string>

#include "tessaryn/activity/policy/content_region_policy.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"
#include "tessaryn/capture/element_access.hpp"

namespace tessaryn {

struct ActivityReadState;

namespace ActivityTextReader {

/// The scan's inspect callback: the node's cached inspection, made hidden when it is a browser's
/// own interface or lies wholly outside its clip, with its visible part as fractions of the
/// window, the middle of that part, and its content region. A large main-region container met on
/// the way becomes a candidate for the window's main content area.
ActivityTextNodeInfo inspectNode(ActivityReadState& state, const Node& node);

/// The window's main content area among the candidates, preferring those that hold the focused
/// element (as the application answered just now) when the focus is not in navigation.
struct ContentArea {
  std::optional<desktop::Rect> bounds;
  std::optional<std::string> label;
};
ContentArea mainContentArea(desktop::Desktop& desktop, const std::optional<desktop::Element>& focused,
                            const desktop::Rect& windowFrame,
                            const std::vector<ActivityContentCropCandidate>& candidates);

/// Rectangles of the desktop in the form the region rules take, and back.
ActivityRegionBounds regionBounds(const desktop::Rect& rect);
desktop::Rect rect(const ActivityRegionBounds& bounds);

}  // namespace ActivityTextReader
}  // namespace tessaryn
