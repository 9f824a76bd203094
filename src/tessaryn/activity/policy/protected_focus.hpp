#pragma once

#include <optional>
#include <utility>

#include "tessaryn/activity/policy/text_node_info.hpp"

namespace tessaryn::ActivityCapturePolicy {

/// The walk up from the focus looks at this many elements, the focused one included.
inline constexpr int protectedFocusElements = 12;

/// Whether a node of the focus shows secret input: protected content, or a secure field by role or
/// subrole. A node whose role could not be read is no sign of one by itself.
bool holdsSecret(const ActivityTextNodeInfo& info);

/// Whether the keyboard focus is in secret input, so that nothing of the window may be read: the
/// focused element or one of its nearest 11 ancestors holds a secret. The walk up ends at the
/// window and at an element without a parent. Generic over the element type, like the walks:
/// `inspect` answers the `ActivityTextNodeInfo` of an element and `parent` its parent (nothing at
/// the top), each asked only as far as the walk goes.
template <class Element, class Inspect, class Parent>
bool hasProtectedFocus(std::optional<Element> focused, Inspect&& inspect, Parent&& parent) {
  std::optional<Element> current = std::move(focused);
  for (int looked = 0; current && looked < protectedFocusElements; ++looked) {
    const ActivityTextNodeInfo info = inspect(*current);
    if (holdsSecret(info)) return true;
    if (info.role == ActivityRole::window) return false;
    current = parent(*current);
  }
  return false;
}

}  // namespace tessaryn::ActivityCapturePolicy
