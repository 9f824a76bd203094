#pragma once

#include <cstdint>
#include <string_view>

/// Tells running prose from interface labels without a language model, in any script: the
/// sentence ends include the full-width ideographic marks, and a long line without spaces (as in
/// Chinese or Japanese) counts as prose. Lines are the non-empty pieces between line breaks,
/// lengths are characters and words are the runs between white space.
namespace tessaryn::ActivityTextQuality {

/// The characters of one line that read like body text: all of them or none.
std::int64_t lineBodyLikeCharacters(std::string_view line);

/// The body-like characters of the lines of a text; wrapped prose, whose lines do not read as
/// sentences one by one, counts whole.
std::int64_t bodyLikeCharacters(std::string_view text);

/// A menu entry, link, button caption or short heading rather than a sentence.
bool isLabelLikeLine(std::string_view line);

/// At least one line, and every line label-like.
bool isLabelLikeText(std::string_view text);

/// Fewer substantive than navigation-like characters, and more than five navigation-like blocks.
bool isNavigationHeavy(std::int64_t substantiveCharacters, std::int64_t navigationCharacters,
                       std::int64_t navigationBlocks);

}  // namespace tessaryn::ActivityTextQuality
