#include "tessaryn/activity/policy/content_region_policy.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/foundation/core/one_of.hpp"

namespace tessaryn {
namespace {

using Role = ActivityRole;
using Subrole = ActivitySubrole;

constexpr auto navigationLandmarkSubroles = std::to_array({Subrole::landmarkNavigation, Subrole::landmarkComplementary,
                                                           Subrole::landmarkBanner, Subrole::landmarkContentInfo});
// A toggle button is a button to the desktop, and a menu button a pop-up button.
constexpr auto navigationControlRoles =
    std::to_array({Role::toolbar, Role::menuBar, Role::menu, Role::outline, Role::button, Role::popUpButton,
                   Role::radioButton, Role::tab, Role::checkBox});
constexpr auto sideBarContainerRoles =
    std::to_array({Role::group, Role::scrollArea, Role::list, Role::splitGroup, Role::webArea});
constexpr auto textRoles = std::to_array({Role::staticText, Role::textArea});
// The roles that are the main area before any landmark.
constexpr auto documentRoles = std::to_array({Role::webArea, Role::document, Role::scrollArea});

// Shares of the window that shape the geometric rules.
constexpr double sideBarMaximumWidth = 0.34;
constexpr double sideBarMinimumHeight = 0.35;
constexpr double sideBarLeftEdge = 0.08;
constexpr double sideBarRightEdge = 0.96;
constexpr double wideMinimumWidth = 0.42;
constexpr double webPageMaximumWidth = 1.02;
constexpr double wideBlockMaximumWidth = 0.94;
constexpr double wideMinimumHeight = 0.3;
constexpr double wideMinimumRightEdge = 0.65;
constexpr double contentAreaLeft = 0.34;
constexpr double contentAreaTop = 0.12;

bool overlaps(const ActivityRegionBounds& frame, const ActivityRegionBounds& window) {
  return window.x + window.width > frame.x && window.y + window.height > frame.y && window.x < frame.x + frame.width &&
         window.y < frame.y + frame.height;
}

// The frame as shares of the window: its width and height, and where its left and right edges lie.
struct Shares {
  double width;
  double height;
  double left;
  double right;
};

Shares sharesOf(const ActivityRegionBounds& frame, const ActivityRegionBounds& window) {
  return {.width = frame.width / window.width,
          .height = frame.height / window.height,
          .left = (frame.x - window.x) / window.width,
          .right = (frame.x + frame.width - window.x) / window.width};
}

bool isSideBar(Role role, const Shares& s) {
  return isOneOf(role, sideBarContainerRoles) && s.width <= sideBarMaximumWidth && s.height >= sideBarMinimumHeight &&
         (s.left <= sideBarLeftEdge || s.right >= sideBarRightEdge);
}

bool isWebPage(Role role, const Shares& s) {
  return role == Role::webArea && s.width >= wideMinimumWidth && s.width <= webPageMaximumWidth &&
         s.height >= wideMinimumHeight && s.right >= wideMinimumRightEdge;
}

bool isWideBlock(const Shares& s) {
  return s.width >= wideMinimumWidth && s.width <= wideBlockMaximumWidth && s.height >= wideMinimumHeight &&
         s.right >= wideMinimumRightEdge;
}

bool isTextInContentArea(Role role, const ActivityRegionBounds& frame, const ActivityRegionBounds& window) {
  return isOneOf(role, textRoles) && frame.x + frame.width / 2 >= window.x + contentAreaLeft * window.width &&
         frame.y + frame.height / 2 >= window.y + contentAreaTop * window.height;
}

ActivityContentRegion regionByGeometry(Role role, const ActivityRegionBounds& frame,
                                       const ActivityRegionBounds& window) {
  if (!overlaps(frame, window)) return ActivityContentRegion::unknown;
  const Shares shares = sharesOf(frame, window);
  if (isSideBar(role, shares)) return ActivityContentRegion::navigation;
  if (isWebPage(role, shares) || isWideBlock(shares)) return ActivityContentRegion::main;
  if (isTextInContentArea(role, frame, window)) return ActivityContentRegion::main;
  return ActivityContentRegion::unknown;
}

// Document roles first, then the main landmark, then anything else.
int priority(const ActivityContentCropCandidate& candidate) {
  if (isOneOf(candidate.role, documentRoles)) return 3;
  if (candidate.subrole == Subrole::landmarkMain) return 2;
  return 1;
}

bool contains(const ActivityRegionBounds& bounds, double x, double y) {
  return bounds.x <= x && x <= bounds.x + bounds.width && bounds.y <= y && y <= bounds.y + bounds.height;
}

}  // namespace

std::string ActivityContentCropCandidate::label() const {
  return std::string(subrole == Subrole::landmarkMain ? subroleName(subrole) : roleName(role));
}

namespace ActivityContentRegionPolicy {

ActivityContentRegion region(Role role, Subrole subrole, const std::optional<ActivityRegionBounds>& frame,
                             const ActivityRegionBounds& window) {
  if (isOneOf(subrole, navigationLandmarkSubroles)) return ActivityContentRegion::navigation;
  if (isOneOf(role, navigationControlRoles)) return ActivityContentRegion::navigation;
  if (subrole == Subrole::landmarkMain || role == Role::document) return ActivityContentRegion::main;
  if (role == Role::window) return ActivityContentRegion::unknown;
  if (!frame || !(window.width > 0) || !(window.height > 0)) return ActivityContentRegion::unknown;
  return regionByGeometry(role, *frame, window);
}

ActivityContentRegion effectiveRegion(ActivityContentRegion inherited, ActivityContentRegion own) {
  if (inherited == ActivityContentRegion::navigation) return inherited;
  if (own == ActivityContentRegion::unknown) return inherited;
  return own;
}

std::optional<ActivityContentCropCandidate> mainCandidate(
    const std::vector<std::pair<std::int64_t, ActivityContentCropCandidate>>& candidates,
    const std::optional<ActivityRegionBounds>& reference) {
  if (candidates.empty()) return std::nullopt;
  const auto holdsReference = [&](const ActivityContentCropCandidate& candidate) {
    if (!reference) return false;
    return contains(candidate.bounds, reference->x + 0.5 * reference->width, reference->y + 0.5 * reference->height);
  };
  const auto area = [](const ActivityContentCropCandidate& c) { return c.bounds.width * c.bounds.height; };
  const auto before = [&](const auto& a, const auto& b) {
    const bool aHolds = holdsReference(a.second);
    const bool bHolds = holdsReference(b.second);
    if (aHolds != bHolds) return aHolds;
    if (priority(a.second) != priority(b.second)) return priority(a.second) > priority(b.second);
    if (area(a.second) != area(b.second)) return area(a.second) < area(b.second);
    return a.first < b.first;
  };
  return std::min_element(candidates.begin(), candidates.end(), before)->second;
}

ActivityRegionBounds fallbackCrop(const ActivityRegionBounds& window) {
  return {.x = window.x + 0.24 * window.width,
          .y = window.y + 0.12 * window.height,
          .width = 0.74 * window.width,
          .height = 0.86 * window.height};
}

std::optional<ActivityContentRegion> regionFromNumber(std::int64_t number) {
  if (number < 0 || number > 2) return std::nullopt;
  return static_cast<ActivityContentRegion>(number);
}

}  // namespace ActivityContentRegionPolicy
}  // namespace tessaryn
