#pragma once

#include <string>
#include <string_view>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/records/observation.hpp"

/// Which captured text may count as evidence of work. Lines are the pieces between line feeds.
namespace tessaryn::ActivityEvidenceQuality {

/// A line that the capture saw but that says nothing about the user's work: a controlled memory
/// test that asks an assistant to remember and repeat a code word, or, in the one assistant app
/// that shows them beside the conversation, one of its twelve settings-help sentences.
bool isSyntheticLine(std::string_view line, std::string_view bundleID);

/// The text without the lines that `isSyntheticLine` flags; other lines, empty ones included, keep
/// their order.
std::string removingSyntheticLines(std::string_view text, std::string_view bundleID);

/// Whether a recognised line reads as text rather than as noise from icons, borders or pictures:
/// at least two letters or digits, a letter among them, and no more other signs than letters and
/// digits.
bool isLegibleOCRLine(std::string_view line);

/// Recognised text without synthetic, boilerplate and illegible lines; empty lines are dropped.
std::string cleanedOCRText(std::string_view text, std::string_view bundleID);

/// The part of a block that can be evidence: nothing for navigation text and for the pieces of a
/// split block; else its text without browser interface lines, then without illegible or
/// boilerplate lines when it was recognised by OCR, or without synthetic lines otherwise.
std::string cleanedBlockText(const ActivityTextBlock& block, std::string_view bundleID);

/// The usable evidence text of an observation: its cleaned blocks, the non-empty ones joined with
/// line feeds; without blocks, its text without browser interface lines and cleaned by the OCR
/// rules when it was captured by OCR, or without synthetic lines otherwise.
std::string cleanedText(const ActivityObservation& observation);

}  // namespace tessaryn::ActivityEvidenceQuality
