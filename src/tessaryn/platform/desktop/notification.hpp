#pragma once

#include <cstdint>

#include "tessaryn/platform/desktop/element.hpp"

namespace tessaryn::desktop {

/// A change that an application announces about one of its elements.
enum class NotificationKind : std::uint8_t {
  focusChanged,   ///< The keyboard focus moved to the element.
  windowChanged,  ///< The element, a window, became the active one.
  titleChanged,   ///< The element's title changed.
  valueChanged,   ///< The element's text or value changed.
};

struct Notification {
  NotificationKind kind = NotificationKind::focusChanged;
  Element element;

  bool operator==(const Notification&) const = default;
};

}  // namespace tessaryn::desktop
