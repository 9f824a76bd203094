#include "tessaryn/library/recording/processing_note.hpp"

#include <fmt/format.h>

namespace tessaryn {

std::string noteTimestamp(Date date, const TimeZone& zone) {
  const CivilDateTime time = zone.civilTime(date);
  return fmt::format("{} {:02}:{:02}:{:02}", dayKeyText(time.day), time.hour, time.minute, time.second);
}

}  // namespace tessaryn
