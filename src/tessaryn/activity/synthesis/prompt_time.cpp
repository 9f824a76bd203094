#include "tessaryn/activity/synthesis/prompt_time.hpp"

#include <cstddef>

namespace tessaryn::PromptTime {
namespace {

constexpr std::string_view unknown = "unknown time";

// Parts of "yyyy-MM-ddTHH:mm:ssZ".
std::string part(Date date, std::size_t offset, std::size_t length) {
  const auto text = iso8601SecondsText(date);
  if (!text) return std::string(unknown);
  return text->substr(offset, length);
}

}  // namespace

std::string iso8601(Date date) { return iso8601SecondsText(date).value_or(std::string(unknown)); }
std::string day(Date date) { return part(date, 0, 10); }
std::string clock(Date date) { return part(date, 11, 8); }
std::string hourMinute(Date date) { return part(date, 11, 5); }

}  // namespace tessaryn::PromptTime
