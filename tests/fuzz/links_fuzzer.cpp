// Any text as a link or a document locator: activity links that are accepted write themselves back
// to a link that reads as the same anchor; nothing here may throw.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/activity/search/search_anchor.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/search/transcript_search_link.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaryn;
  const std::string_view text = fuzzing::bytesOf(data, size);
  if (!isValidUtf8(text)) return 0;

  if (const auto anchor = ActivitySearchAnchor::fromURL(text)) {
    const auto again = ActivitySearchAnchor::fromURL(anchor->url());
    if (!again || again->kind != anchor->kind || again->key != anchor->key || again->revision != anchor->revision ||
        again->detail != anchor->detail) {
      std::abort();
    }
  }
  TranscriptSearchLink::anchor(text);

  const auto locator = ActivitySourceReference::normalizedLocator(text);
  ActivitySourceReference::locationRoleForLocator(locator);
  ActivitySourceReference::documentLocator(text);
  ActivitySourceReference::sameDocument(text, locator.value_or(""));
  return 0;
}
