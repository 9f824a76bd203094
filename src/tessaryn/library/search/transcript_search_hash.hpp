#pragma once

#include <cstddef>
#include <functional>

#include "tessaryn/library/model/transcript_search_anchor.hpp"
#include "tessaryn/library/model/transcript_search_response.hpp"

// Search anchors and hit ancestors go into hash tables: the hash combines every field in the order
// of the record, the same fields that equality compares.

template <>
struct std::hash<tessaryn::TranscriptSearchAnchor> {
  std::size_t operator()(const tessaryn::TranscriptSearchAnchor& anchor) const noexcept;
};

template <>
struct std::hash<tessaryn::TranscriptSearchReference> {
  std::size_t operator()(const tessaryn::TranscriptSearchReference& reference) const noexcept;
};
