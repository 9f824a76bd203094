#include "tessaryn/library/maintenance/cleanup/transcript_header.hpp"

#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {

TranscriptHeader decodeTranscriptHeader(std::string_view text) { return TessarynJSON::decode<TranscriptHeader>(text); }

}  // namespace tessaryn
