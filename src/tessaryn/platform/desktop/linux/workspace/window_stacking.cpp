#include "tessaryn/platform/desktop/linux/workspace/window_stacking.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <span>
#include <vector>

#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/workspace/window_creator.hpp"
#include "tessaryn/platform/desktop/linux/workspace/xcb_reply.hpp"

namespace tessaryn::desktop::workspace::WindowStacking {

namespace {

// A window manager holds a client in a frame, at most in a frame within a frame; a window nested
// deeper than this below the root is taken for no top-level's.
constexpr int maximumNesting = 8;
// The windows stacked above a top-level are asked about together; behind a taller stack than this a
// window counts as covered.
constexpr std::size_t maximumWindowsAbove = 4096;

using Attributes = XcbReply<xcb_get_window_attributes_reply_t>;
using Geometry = XcbReply<xcb_get_geometry_reply_t>;
using Tree = XcbReply<xcb_query_tree_reply_t>;

// Viewable means mapped, with every window that holds it mapped too. An input-only window draws
// nothing, so it neither shows text nor covers any.
bool isDrawnAndViewable(const Attributes& attributes) {
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
         attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

Attributes attributesOf(xcb_connection_t* connection, std::uint32_t window) {
  return Attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
}

Rect screenOf(const xcb_get_geometry_reply_t& root) {
  return {0, 0, static_cast<double>(root.width), static_cast<double>(root.height)};
}

// A child of the root in the root's coordinates, its border included.
Rect outerArea(const xcb_get_geometry_reply_t& geometry) {
  const double border = 2.0 * geometry.border_width;
  return {static_cast<double>(geometry.x), static_cast<double>(geometry.y), geometry.width + border,
          geometry.height + border};
}

// The inside of the window in the root's coordinates, as much of it as lies on the screen.
std::optional<Rect> areaOnScreen(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window) {
  const auto geometryCookie = xcb_get_geometry(connection, window);
  const auto placeCookie = xcb_translate_coordinates(connection, window, root, 0, 0);
  const auto screenCookie = xcb_get_geometry(connection, root);
  const Geometry geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
  const XcbReply<xcb_translate_coordinates_reply_t> place(
      xcb_translate_coordinates_reply(connection, placeCookie, nullptr));
  const Geometry screen(xcb_get_geometry_reply(connection, screenCookie, nullptr));
  if (!geometry || !place || !screen || place->same_screen == 0) return std::nullopt;
  const Rect inside{static_cast<double>(place->dst_x), static_cast<double>(place->dst_y),
                    static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
  return intersection(inside, screenOf(*screen));
}

// The child of the root that holds the window: the window manager's frame, or the window itself.
std::optional<std::uint32_t> topLevelHolding(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window) {
  std::uint32_t current = window;
  for (int depth = 0; depth < maximumNesting; ++depth) {
    const Tree tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
    if (!tree || tree->parent == XCB_WINDOW_NONE) return std::nullopt;
    if (tree->parent == root) return current;
    current = tree->parent;
  }
  return std::nullopt;
}

// The children of the root stacked above `topLevel`, lowest first, as the server keeps them.
std::optional<std::vector<std::uint32_t>> stackedAbove(xcb_connection_t* connection, std::uint32_t root,
                                                       std::uint32_t topLevel) {
  const Tree tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
  if (!tree) return std::nullopt;
  const std::span<const xcb_window_t> children(xcb_query_tree_children(tree.get()),
                                               static_cast<std::size_t>(xcb_query_tree_children_length(tree.get())));
  const auto at = std::ranges::find(children, topLevel);
  if (at == children.end()) return std::nullopt;
  return std::vector<std::uint32_t>(at + 1, children.end());
}

// Those of `windows` that are shown and overlap `area`, all asked about at once.
std::vector<std::uint32_t> overlapping(xcb_connection_t* connection, std::span<const std::uint32_t> windows,
                                       const Rect& area) {
  std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
  std::vector<xcb_get_geometry_cookie_t> geometryCookies;
  attributeCookies.reserve(windows.size());
  geometryCookies.reserve(windows.size());
  for (const auto window : windows) {
    attributeCookies.push_back(xcb_get_window_attributes(connection, window));
    geometryCookies.push_back(xcb_get_geometry(connection, window));
  }
  // Every reply is taken, so that none is left waiting in the connection.
  std::vector<std::uint32_t> found;
  for (std::size_t index = 0; index < windows.size(); ++index) {
    const Attributes attributes(xcb_get_window_attributes_reply(connection, attributeCookies[index], nullptr));
    const Geometry geometry(xcb_get_geometry_reply(connection, geometryCookies[index], nullptr));
    if (isDrawnAndViewable(attributes) && geometry && intersection(outerArea(*geometry), area)) {
      found.push_back(windows[index]);
    }
  }
  return found;
}

}  // namespace

bool isShownInFront(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window,
                    std::optional<int> creator) {
  if (!isDrawnAndViewable(attributesOf(connection, window))) return false;
  const auto area = areaOnScreen(connection, root, window);
  if (!area) return false;
  const auto topLevel = topLevelHolding(connection, root, window);
  if (!topLevel) return false;
  const auto above = stackedAbove(connection, root, *topLevel);
  if (!above || above->size() > maximumWindowsAbove) return false;
  const auto isOwnWindow = [&](std::uint32_t other) {
    return creator && WindowCreator::processOf(connection, other) == creator;
  };
  return std::ranges::all_of(overlapping(connection, *above, *area), isOwnWindow);
}

}  // namespace tessaryn::desktop::workspace::WindowStacking
