#include "tessaryn/capture/content_regions.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/foundation/core/one_of.hpp"

namespace tessaryn::ActivityTextReader {
namespace {

constexpr auto candidateContainerRoles =
    std::to_array({ActivityRole::webArea, ActivityRole::scrollArea, ActivityRole::group, ActivityRole::document});
constexpr auto fullWidthCandidateRoles = std::to_array({ActivityRole::webArea, ActivityRole::document});

// Shares of the window frame that a candidate must span.
constexpr double candidateMinimumWidth = 0.42;
constexpr double candidateMinimumHeight = 0.3;
constexpr double fullWidth = 0.94;

ActivityTextBounds fractionOfWindow(const desktop::Rect& part, const desktop::Rect& window) {
  return {.x = (part.x - window.x) / window.width,
          .y = (part.y - window.y) / window.height,
          .width = part.width / window.width,
          .height = part.height / window.height};
}

bool isCandidate(const ActivityTextNodeInfo& info, const desktop::Rect& frame, const desktop::Rect& window) {
  if (info.isExcluded() || info.region != ActivityContentRegion::main) return false;
  if (!isOneOf(info.role, candidateContainerRoles)) return false;
  if (frame.width < candidateMinimumWidth * window.width || frame.height < candidateMinimumHeight * window.height) {
    return false;
  }
  return frame.width <= fullWidth * window.width || info.subrole == ActivitySubrole::landmarkMain ||
         isOneOf(info.role, fullWidthCandidateRoles);
}

void placeInWindow(ActivityTextNodeInfo& info, const desktop::Rect& frame, const Node& node,
                   const desktop::Rect& window) {
  const auto visible = desktop::intersection(frame, node.clip);
  if (!visible) {
    // Scrolled out of view: the node and everything below it are left out.
    info.hidden = true;
    return;
  }
  info.bounds = fractionOfWindow(*visible, window);
  info.viewportPosition = visible->y + visible->height / 2;
}

}  // namespace

ActivityRegionBounds regionBounds(const desktop::Rect& rect) {
  return {.x = rect.x, .y = rect.y, .width = rect.width, .height = rect.height};
}

desktop::Rect rect(const ActivityRegionBounds& bounds) { return {bounds.x, bounds.y, bounds.width, bounds.height}; }

ActivityTextNodeInfo placedInfo(const NodeInspection& look, const Node& node, const desktop::Rect& window,
                                std::string_view bundleID, bool isBrowser) {
  ActivityTextNodeInfo info = look.info;
  const auto& frame = look.bounds;

  if (ActivityBrowserContentPolicy::isBrowserChrome(bundleID, info.role, node.insidePage)) info.hidden = true;
  if (frame) placeInWindow(info, *frame, node, window);

  const auto own = ActivityContentRegionPolicy::region(
      info.role, info.subrole, frame ? std::optional(regionBounds(*frame)) : std::nullopt, regionBounds(window));
  info.region = ActivityContentRegionPolicy::effectiveRegion(node.region, own);
  // The page itself is a browser window's main content.
  if (isBrowser && !node.insidePage && ActivityBrowserContentPolicy::isWebContentRole(info.role)) {
    info.region = ActivityContentRegion::main;
  }
  return info;
}

std::optional<ActivityContentCropCandidate> cropCandidate(const ActivityTextNodeInfo& info,
                                                          const std::optional<desktop::Rect>& frame,
                                                          const desktop::Rect& window) {
  if (!frame || !isCandidate(info, *frame, window)) return std::nullopt;
  const auto within = desktop::intersection(*frame, window);
  if (!within) return std::nullopt;
  return ActivityContentCropCandidate{regionBounds(*within), info.role, info.subrole};
}

ContentArea mainContentArea(desktop::Desktop& desktop, const std::optional<desktop::Element>& focused,
                            const desktop::Rect& windowFrame,
                            const std::vector<ActivityContentCropCandidate>& candidates) {
  std::optional<ActivityRegionBounds> reference;
  if (focused) {
    const NodeInspection focus = inspection(*focused, desktop.inspect(*focused));
    const auto frame = focus.bounds ? std::optional(regionBounds(*focus.bounds)) : std::nullopt;
    const auto region =
        ActivityContentRegionPolicy::region(focus.info.role, focus.info.subrole, frame, regionBounds(windowFrame));
    if (region != ActivityContentRegion::navigation) reference = frame;
  }
  std::vector<std::pair<std::int64_t, ActivityContentCropCandidate>> numbered;
  numbered.reserve(candidates.size());
  for (const auto& candidate : candidates) numbered.emplace_back(static_cast<std::int64_t>(numbered.size()), candidate);
  const auto chosen = ActivityContentRegionPolicy::mainCandidate(numbered, reference);
  if (!chosen) return {};
  return {rect(chosen->bounds), chosen->label()};
}

}  // namespace tessaryn::ActivityTextReader
