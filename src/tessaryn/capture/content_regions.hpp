#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/activity/policy/content_region_policy.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"
#include "tessaryn/capture/element_access.hpp"

namespace tessaryn::ActivityTextReader {

/// The walk's view of a node from the read's look at it: hidden when it is a browser's own
/// interface or lies wholly outside its clip, with its visible part as fractions of the window, the
/// middle of that part, and its content region. `isBrowser` says whether `bundleID` is a browser's.
ActivityTextNodeInfo placedInfo(const NodeInspection& look, const Node& node, const desktop::Rect& window,
                                std::string_view bundleID, bool isBrowser);

/// A large main-region container, as a candidate for the window's main content area: its part
/// inside the window. Nothing for any other node.
std::optional<ActivityContentCropCandidate> cropCandidate(const ActivityTextNodeInfo& info,
                                                          const std::optional<desktop::Rect>& frame,
                                                          const desktop::Rect& window);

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

}  // namespace tessaryn::ActivityTextReader
