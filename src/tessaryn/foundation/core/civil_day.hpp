#pragma once

#include <cstdint>

namespace tessaryn {

/// A day of the proleptic Gregorian calendar, independent of any time zone.
struct CivilDay {
  int year = 1970;
  int month = 1;  ///< 1 to 12
  int day = 1;    ///< 1 to the length of the month

  bool operator==(const CivilDay&) const = default;
};

/// Whether the month and day exist in that year.
bool isValidCivilDay(const CivilDay& day);

/// Days from 1970-01-01 to `day`, negative before it.
std::int64_t daysSince1970(const CivilDay& day);

/// The day that lies `days` after 1970-01-01.
CivilDay civilDayFromDaysSince1970(std::int64_t days);

}  // namespace tessaryn
