// Lines a parent or a stored file could hand the recorder: each decodes into its record or is
// refused with DecodingError, and a decoded segment or model setting is judged without any other
// failure.
#include "fuzz_input.hpp"
#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/activity/records/record_validation.hpp"
#include "tessaryn/activity/records/record_validation_error.hpp"
#include "tessaryn/activity/records/recorder_command.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace {

template <class Record>
std::optional<Record> decoded(std::string_view text) {
  try {
    return tessaryn::TessarynJSON::decode<Record>(text);
  } catch (const tessaryn::json::DecodingError&) {
    return std::nullopt;
  }
}

bool isValid(const tessaryn::ActivitySegment& segment, std::size_t encodedBytes) {
  try {
    tessaryn::ActivityRecordValidation::validate(segment, static_cast<std::int64_t>(encodedBytes));
    return true;
  } catch (const tessaryn::ActivityRecordValidationError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tessaryn::fuzzing::bytesOf(data, size);
  decoded<tessaryn::ActivityRecorderCommand>(text);
  decoded<tessaryn::ActivitySummaryRequest>(text);
  decoded<tessaryn::ActivityDiaryRequest>(text);
  if (const auto settings = decoded<tessaryn::ActivityNarrativeSettings>(text)) settings->isValid();
  if (const auto segment = decoded<tessaryn::ActivitySegment>(text)) isValid(*segment, size);
  return 0;
}
