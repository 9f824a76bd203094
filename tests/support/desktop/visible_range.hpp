#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "tessaryn/platform/desktop/desktop.hpp"

namespace tessaryn::testing {

/// The part of one element's text that lies inside `visibleArea`, as `Desktop::visibleTexts`
/// answers it for that element alone, with no frame known beforehand and no limit of its own on the
/// text fetched; absent where it gives no range, or leaves the text unread because the desktop
/// reads no more at once.
inline std::optional<desktop::TextRange> visibleRangeOf(desktop::Desktop& desktop, const desktop::Element& element,
                                                        const desktop::Rect& visibleArea) {
  const auto visible = desktop
                           .visibleTexts(std::span(&element, 1), std::span(&visibleArea, 1), {},
                                         std::numeric_limits<std::int64_t>::max())
                           .front();
  if (!visible || visible->leftUnread) return std::nullopt;
  return visible->range;
}

}  // namespace tessaryn::testing
