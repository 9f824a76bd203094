#pragma once

#include <optional>
#include <string_view>

#include "tessaryn/foundation/text/url.hpp"
#include "tessaryn/library/model/transcript_search_anchor.hpp"

/// Links that open one passage of a stored transcript, as search hits carry them:
/// tessaryn://transcript/<UUID>?revision=<16 hex digits>&message=N&block=N&location=N&length=N
/// with the items in any order. "block" and "location" may be left out (0); "revision", "message"
/// and "length" may not. Only links of exactly this form are accepted: nothing else reaches the code
/// that opens transcripts.
namespace tessaryn::TranscriptSearchLink {

/// Inclusive bounds of the numeric items.
inline constexpr std::int64_t largestMessage = 9'999'999;
inline constexpr std::int64_t largestBlock = 999'999;
inline constexpr std::int64_t largestLocation = std::int64_t{1} << 30;
inline constexpr std::int64_t largestLength = 12'000;

/// The anchor that the link names, or nothing when it is not a transcript link of the form above:
/// another scheme or host (letter case counts), a user, password, port or fragment, a path other than
/// the one UUID, an unknown or repeated item, a revision that is not 16 hexadecimal digits (kept as
/// written), or a number that is not plain decimal (an optional sign and digits) within its bounds.
std::optional<TranscriptSearchAnchor> anchor(const Url& link);

/// The same for the link's text; nothing when the text is no URL.
std::optional<TranscriptSearchAnchor> anchor(std::string_view link);

}  // namespace tessaryn::TranscriptSearchLink
