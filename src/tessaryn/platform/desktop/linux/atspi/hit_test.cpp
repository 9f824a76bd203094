#include "tessaryn/platform/desktop/linux/atspi/hit_test.hpp"

#include <algorithm>
#include <span>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// Descents from a window to the element under a point.
constexpr int maximumPointDepth = 64;

}  // namespace

std::optional<Element> HitTest::elementAt(const Element& application, Point point) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
  auto windows = windows_.of(application, limit);
  std::stable_partition(windows.begin(), windows.end(), [](const Windows::Window& window) { return window.active; });
  for (const auto& window : windows) {
    if (!window.showing || !window.frame || !window.frame->contains(point)) continue;
    auto deepest = deepestAt(*bus, window.element, point, limit);
    if (auto run = textRunAt(*bus, deepest, point, limit)) return run;
    return deepest;
  }
  return std::nullopt;
}

// Asks the element under the point of each element in turn, from the window down, until one
// answers itself or none.
Element HitTest::deepestAt(bus::Connection& bus, const Element& window, Point point, Deadline limit) {
  Element current = window;
  for (int depth = 0; depth < maximumPointDepth; ++depth) {
    bus::CallBatch batch(bus);
    const auto call = callAccessibleAtPoint(batch, current, point);
    batch.wait(limit);
    const auto deeper = elementOf(batch.reply(call).readReference());
    if (!deeper || *deeper == current) break;
    current = *deeper;
  }
  return current;
}

// The text run of a container under a point, for containers whose text is offered in runs.
std::optional<Element> HitTest::textRunAt(bus::Connection& bus, const Element& container, Point point, Deadline limit) {
  const auto resolved = children_.resolve(std::span(&container, 1), limit).front();
  if (!resolved || std::ranges::none_of(resolved->logical, &LogicalChild::isTextRun)) return std::nullopt;
  bus::CallBatch batch(bus);
  const auto call = callOffsetAtPoint(batch, container, point);
  batch.wait(limit);
  const auto offset = batch.reply(call).readInt32();
  if (!offset) return std::nullopt;
  for (const auto& child : resolved->logical) {
    if (child.isTextRun() && *offset >= child.runStart && *offset < child.runEnd) {
      return Element{container.busName, container.path, child.runStart, child.runEnd};
    }
  }
  return std::nullopt;
}

}  // namespace tessaryn::desktop::atspi
