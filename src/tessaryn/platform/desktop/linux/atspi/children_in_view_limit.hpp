#pragma once

#include <cstdint>

namespace tessaryn::desktop::atspi {

/// More children in view than this is not a screen's worth: a search for the children in view that
/// finds more gives up (`ChildrenInView`, `TableRows`), and a node that manages its descendants and
/// claims more is not listed (`ChildResolution`).
inline constexpr std::int64_t maximumChildrenInView = 4096;

/// Below this many children, listing them all costs less than a search's round trips: a node or a
/// table that claims fewer is not searched for its children in view (`ChildrenInView`, `TableRows`).
inline constexpr std::int64_t minimumSearchedChildren = 512;

}  // namespace tessaryn::desktop::atspi
