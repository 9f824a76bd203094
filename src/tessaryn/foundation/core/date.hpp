#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tessaryn {

/// An absolute point in time: seconds since 1970-01-01T00:00:00Z as a double, which holds every
/// date from the distant past (the year 1) on, to well below a microsecond for dates of this age.
class Date {
 public:
  constexpr Date() = default;

  static constexpr Date fromSecondsSince1970(double seconds) { return Date(seconds); }
  /// Seconds since 2001-01-01T00:00:00Z, the reference date of stored numeric dates.
  static constexpr Date fromSecondsSinceReference(double seconds) { return Date(seconds + referenceOffset); }

  /// 0001-01-01T00:00:00Z, before any real event.
  static constexpr Date distantPast() { return Date(-62135596800.0); }
  /// 4001-01-01T00:00:00Z, after any real event.
  static constexpr Date distantFuture() { return Date(64092211200.0); }

  constexpr double secondsSince1970() const { return seconds_; }
  constexpr double secondsSinceReference() const { return seconds_ - referenceOffset; }

  /// The nearest whole millisecond; `Clock::now()` values already are.
  Date roundedToMillisecond() const;

  constexpr Date operator+(double seconds) const { return Date(seconds_ + seconds); }
  constexpr Date operator-(double seconds) const { return Date(seconds_ - seconds); }
  /// The interval from `other` to this date, in seconds.
  constexpr double operator-(const Date& other) const { return seconds_ - other.seconds_; }

  constexpr auto operator<=>(const Date&) const = default;

 private:
  static constexpr double referenceOffset = 978307200.0;
  constexpr explicit Date(double seconds) : seconds_(seconds) {}

  double seconds_ = 0;
};

/// "2024-05-01T12:34:56.789Z": UTC with three fraction digits, rounded to the nearest millisecond.
/// Nothing for a date that is not finite or falls outside the years 1 to 9999.
std::optional<std::string> iso8601Text(Date date);

/// Whether `iso8601Text` can write the date: it is finite and, to the millisecond, within the years
/// 1 to 9999.
bool hasISO8601Text(Date date);

/// The date `secondsSince1970` after 1970, for a time read from outside input; nothing when it is not
/// finite or falls outside the years 1 to 9999, since such a date could never be stored.
std::optional<Date> dateFromOutsideSeconds(double secondsSince1970);
/// "2024-05-01T12:34:56Z": UTC in whole seconds, the fraction dropped (so the time shown is never
/// later than the date). Nothing for a date that is not finite or falls outside the years 1 to 9999.
std::optional<std::string> iso8601SecondsText(Date date);

/// Reads "2024-05-01T12:34:56Z", "2024-05-01T12:34:56.5+02:00" and the like: an internet date-time
/// with or without fractional seconds, ending in "Z" or a numeric offset. Nothing for any other text,
/// and nothing when the offset moves the date outside the years 1 to 9999.
std::optional<Date> parseISO8601(std::string_view text);

}  // namespace tessaryn
