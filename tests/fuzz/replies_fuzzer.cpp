// Any bytes as a reply from outside the process: the store's update lookup, the search add-on's
// status and search results, and an on-device model's guided answer. A reply gives its result or is
// refused with its documented error (StoreLookupError, TessarynError or the JSON reader's
// DecodingError); a guided answer that its schema admits always reads.
#include <functional>

#include "fuzz_input.hpp"
#include "tessaryn/backends/on_device_outputs.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/model/transcript_search_response.hpp"
#include "tessaryn/library/model/transcript_search_status.hpp"
#include "tessaryn/library/setup/app_store_update.hpp"

namespace {

using namespace tessaryn;
namespace outputs = ActivityOnDeviceOutputs;

// Whether it gave its result; false when it refused in a documented way.
template <class Read>
bool refusedOrRead(Read read) {
  try {
    read();
    return true;
  } catch (const StoreLookupError&) {
    return false;
  } catch (const TessarynError&) {
    return false;
  } catch (const json::DecodingError&) {
    return false;
  }
}

struct GuidedAnswer {
  const GenerationSchema& schema;
  std::function<void(const json::Value&)> read;
};

void readGuidedAnswers(const json::Value& value) {
  const GuidedAnswer answers[] = {
      {outputs::repeatSchema(), [](const json::Value& answer) { outputs::repeatOf(answer); }},
      {outputs::excerptSelectionSchema(), [](const json::Value& answer) { outputs::selectionOf(answer); }},
      {outputs::diarySelectionSchema(), [](const json::Value& answer) { outputs::selectionOf(answer); }},
      {outputs::narrativeSchema(), [](const json::Value& answer) { outputs::narrativeOf(answer); }},
      {outputs::narrativeSupportSchema(), [](const json::Value& answer) { outputs::narrativeSupportOf(answer); }},
  };
  for (const auto& answer : answers) {
    if (answer.schema.admits(value)) answer.read(value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = fuzzing::bytesOf(data, size);
  static const auto application = AppStoreUpdateConfiguration::make("1234567890", "com.example.app", "1.2.0", "14.0");
  refusedOrRead([&] { application->release(reply); });
  refusedOrRead([&] { TessarynJSON::decode<TranscriptSearchStatus>(reply); });
  refusedOrRead([&] { TessarynJSON::decode<TranscriptSearchResponse>(reply); });
  refusedOrRead([&] { readGuidedAnswers(json::parse(reply)); });
  return 0;
}
