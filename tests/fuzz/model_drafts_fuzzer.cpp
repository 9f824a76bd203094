// Any bytes as a model's answer: drafts decode or are refused with DecodingError, and cleaning a
// model's text always ends, giving text that the model text rule can judge.
#include <optional>

#include "fuzz_input.hpp"
#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/activity/diary/model_text_rule.hpp"
#include "tessaryn/activity/diary/narrative_draft.hpp"
#include "tessaryn/activity/synthesis/memory_finishing.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace {

template <class Draft>
std::optional<Draft> decodeDraft(std::string_view text) {
  try {
    return tessaryn::TessarynJSON::decode<Draft>(text);
  } catch (const tessaryn::json::DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaryn;
  const std::string_view text = fuzzing::bytesOf(data, size);
  decodeDraft<ActivityMemoryDraft>(text);
  decodeDraft<ActivityNarrativeDraft>(text);
  if (!isValidUtf8(text)) return 0;
  const std::string cleaned = ActivityMemorySynthesis::cleanedText(text);
  passesModelTextRule(cleaned, 4096);
  return 0;
}
