#include "tessaryn/foundation/core/civil_day.hpp"

namespace tessaryn {
namespace {

// Counting from March makes the leap day the last day of the counted year, so every month but
// February has a fixed place; the arithmetic is exact over the whole proleptic calendar.
constexpr std::int64_t daysPerEra = 146097;  // 400 Gregorian years
constexpr std::int64_t daysFrom0000March1To1970 = 719468;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

}  // namespace

bool isValidCivilDay(const CivilDay& day) {
  return day.month >= 1 && day.month <= 12 && day.day >= 1 && day.day <= daysInMonth(day.year, day.month);
}

std::int64_t daysSince1970(const CivilDay& day) {
  const std::int64_t year = day.month <= 2 ? day.year - 1 : day.year;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t shiftedMonth = day.month > 2 ? day.month - 3 : day.month + 9;
  const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * daysPerEra + dayOfEra - daysFrom0000March1To1970;
}

CivilDay civilDayFromDaysSince1970(std::int64_t days) {
  const std::int64_t shifted = days + daysFrom0000March1To1970;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - daysPerEra + 1) / daysPerEra;
  const std::int64_t dayOfEra = shifted - era * daysPerEra;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

}  // namespace tessaryn
