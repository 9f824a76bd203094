#include "tessaryn/library/model/transcript_storage_mode.hpp"

#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {

std::string_view displayName(TranscriptStorageMode mode) {
  return mode == TranscriptStorageMode::tessarynOnly ? "Tessaryn only" : "Tessaryn + Markdown folder";
}

std::string_view rawValue(TranscriptStorageMode mode) { return caseName(mode); }

std::optional<TranscriptStorageMode> transcriptStorageMode(std::string_view rawValue) {
  return caseNamed<TranscriptStorageMode>(rawValue);
}

}  // namespace tessaryn
