#pragma once

#include <string_view>

namespace tessaryn {

/// Whether `text` is a passage ID as transcript search results give them: the transcript's UUID,
/// then, each after a colon, the revision (16 hexadecimal digits) and the message, block, location
/// and length of the passage in plain decimal, within the bounds of a transcript link (message below
/// ten million, block below one million, location at most 2^30, length 1 to 12,000). Agents hand
/// these back to read a passage, so anything else is refused before it reaches the search add-on.
bool isValidPassageID(std::string_view text);

}  // namespace tessaryn
