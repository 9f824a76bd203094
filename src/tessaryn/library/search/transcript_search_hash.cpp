#include "tessaryn/library/search/transcript_search_hash.hpp"

#include <string>

#include "tessaryn/foundation/core/hash_combine.hpp"

std::size_t std::hash<tessaryn::TranscriptSearchAnchor>::operator()(
    const tessaryn::TranscriptSearchAnchor& anchor) const noexcept {
  return tessaryn::hashOfFields(anchor.transcriptID, anchor.revision, anchor.message, anchor.block, anchor.location,
                                anchor.length);
}

std::size_t std::hash<tessaryn::TranscriptSearchReference>::operator()(
    const tessaryn::TranscriptSearchReference& reference) const noexcept {
  return tessaryn::hashOfFields(reference.id, reference.title, reference.kind, reference.source);
}
