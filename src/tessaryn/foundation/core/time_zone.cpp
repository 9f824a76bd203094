#include "tessaryn/foundation/core/time_zone.hpp"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <chrono>
#include <cmath>

#include <fmt/format.h>

namespace tessaryn {

struct TimeZone::Zone {
  std::string name;
  cctz::time_zone zone;
};

namespace {

using Seconds = std::chrono::time_point<std::chrono::system_clock, cctz::seconds>;

bool isZoneNameCharacter(char character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
         (character >= '0' && character <= '9') || character == '_' || character == '+' || character == '-';
}

// Components of letters, digits, "_", "+" and "-", joined by single slashes; never "." or "..".
bool isSafeZoneName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  std::size_t componentLength = 0;
  for (const char character : name) {
    if (character == '/') {
      if (componentLength == 0) return false;
      componentLength = 0;
    } else if (isZoneNameCharacter(character)) {
      ++componentLength;
    } else {
      return false;
    }
  }
  return componentLength > 0;
}

Seconds wholeSeconds(Date date) {
  return Seconds(cctz::seconds(static_cast<std::int64_t>(std::floor(date.secondsSince1970()))));
}

}  // namespace

TimeZone TimeZone::utc() {
  static const auto zone = std::make_shared<const Zone>(Zone{"UTC", cctz::utc_time_zone()});
  return TimeZone(zone);
}

TimeZone TimeZone::local() {
  const cctz::time_zone zone = cctz::local_time_zone();
  return TimeZone(std::make_shared<const Zone>(Zone{zone.name(), zone}));
}

std::optional<TimeZone> TimeZone::named(std::string_view name) {
  if (!isSafeZoneName(name)) return std::nullopt;
  cctz::time_zone zone;
  if (!cctz::load_time_zone(std::string(name), &zone)) return std::nullopt;
  return TimeZone(std::make_shared<const Zone>(Zone{std::string(name), zone}));
}

const std::string& TimeZone::name() const { return zone_->name; }

CivilDateTime TimeZone::civilTime(Date date) const {
  const cctz::civil_second civil = cctz::convert(wholeSeconds(date), zone_->zone);
  return {{static_cast<int>(civil.year()), civil.month(), civil.day()}, civil.hour(), civil.minute(), civil.second()};
}

Date TimeZone::date(const CivilDateTime& time) const {
  const cctz::civil_second civil(time.day.year, time.day.month, time.day.day, time.hour, time.minute, time.second);
  const auto lookup = zone_->zone.lookup(civil);
  const auto point =
      lookup.kind == cctz::time_zone::civil_lookup::UNIQUE ? lookup.pre : std::min(lookup.pre, lookup.post);
  return Date::fromSecondsSince1970(static_cast<double>(point.time_since_epoch().count()));
}

// The offset from before the change places a skipped reading after the gap and a repeated one at
// its first occurrence.
Date TimeZone::dateMovingPastGaps(const CivilDateTime& time) const {
  const cctz::civil_second civil(time.day.year, time.day.month, time.day.day, time.hour, time.minute, time.second);
  const auto point = zone_->zone.lookup(civil).pre;
  return Date::fromSecondsSince1970(static_cast<double>(point.time_since_epoch().count()));
}

Date TimeZone::startOfDay(Date date) const { return dateMovingPastGaps({civilTime(date).day, 0, 0, 0}); }

Date TimeZone::startOfNextDay(Date date) const {
  const CivilDay next = civilDayFromDaysSince1970(daysSince1970(civilTime(date).day) + 1);
  return dateMovingPastGaps({next, 0, 0, 0});
}

std::string TimeZone::dayKey(Date date) const { return dayKeyText(civilTime(date).day); }

int TimeZone::utcOffsetSeconds(Date date) const { return zone_->zone.lookup(wholeSeconds(date)).offset; }

std::string dayKeyText(const CivilDay& day) { return fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day); }

}  // namespace tessaryn
