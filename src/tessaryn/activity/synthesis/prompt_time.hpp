#pragma once

#include <string>

#include "tessaryn/foundation/core/date.hpp"

/// Times as the syntheses show them to a model: UTC, whole seconds, Gregorian, 24-hour and in ASCII
/// digits whatever the locale, since the prompts are hashed into cache keys. A date that cannot be
/// written (not finite, or outside the years 1 to 9999) reads "unknown time".
namespace tessaryn::PromptTime {

std::string iso8601(Date date);     ///< "2026-01-01T09:30:05Z"
std::string day(Date date);         ///< "2026-01-01"
std::string clock(Date date);       ///< "09:30:05"
std::string hourMinute(Date date);  ///< "09:30"

}  // namespace tessaryn::PromptTime
