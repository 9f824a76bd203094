#include "tessaryn/foundation/core/date.hpp"

#include <cmath>
#include <cstdint>

#include "tessaryn/foundation/core/civil_day.hpp"

namespace tessaryn {
namespace {

constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t millisecondsPerDay = secondsPerDay * 1000;

// A cursor over the text of a date; each read consumes what it matched.
class DateTextReader {
 public:
  explicit DateTextReader(std::string_view text) : text_(text) {}

  std::optional<int> digits(std::size_t count) {
    if (text_.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index < count; ++index) {
      const char character = text_[index];
      if (character < '0' || character > '9') return std::nullopt;
      value = value * 10 + (character - '0');
    }
    text_.remove_prefix(count);
    return value;
  }

  bool literal(char expected) {
    if (text_.empty() || text_.front() != expected) return false;
    text_.remove_prefix(1);
    return true;
  }

  /// The digits after a decimal point, as a fraction of a second.
  std::optional<double> fraction() {
    double value = 0;
    double scale = 0.1;
    std::size_t count = 0;
    while (count < text_.size() && text_[count] >= '0' && text_[count] <= '9') {
      value += (text_[count] - '0') * scale;
      scale /= 10;
      ++count;
    }
    if (count == 0) return std::nullopt;
    text_.remove_prefix(count);
    return value;
  }

  /// "Z" or "+hh:mm" / "-hh:mm", as seconds east of UTC.
  std::optional<int> zoneOffset() {
    if (literal('Z')) return 0;
    int sign = 0;
    if (literal('+'))
      sign = 1;
    else if (literal('-'))
      sign = -1;
    else
      return std::nullopt;
    const auto hours = digits(2);
    if (!hours || !literal(':')) return std::nullopt;
    const auto minutes = digits(2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * (*hours * 3600 + *minutes * 60);
  }

  bool atEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

void writeDigits(std::string& text, std::size_t position, std::size_t count, std::int64_t value) {
  for (std::size_t index = position + count; index > position; --index) {
    text[index - 1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::optional<ClockTime> readClockTime(DateTextReader& reader) {
  const auto hour = reader.digits(2);
  if (!hour || !reader.literal(':')) return std::nullopt;
  const auto minute = reader.digits(2);
  if (!minute || !reader.literal(':')) return std::nullopt;
  const auto second = reader.digits(2);
  if (!second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return ClockTime{*hour, *minute, *second};
}

}  // namespace

Date Date::roundedToMillisecond() const { return Date(std::round(seconds_ * 1000) / 1000); }

namespace {

// 10000-01-01T00:00:00Z, the first date that needs five year digits.
constexpr double firstUnwritableSecond = 253402300800.0;

// "yyyy-MM-ddTHH:mm:ss" and then `milliseconds` as ".SSS" when present, and "Z".
std::string dateText(double wholeMilliseconds, bool withMilliseconds) {
  const auto total = static_cast<std::int64_t>(wholeMilliseconds);
  std::int64_t days = total / millisecondsPerDay;
  std::int64_t withinDay = total % millisecondsPerDay;
  if (withinDay < 0) {
    withinDay += millisecondsPerDay;
    days -= 1;
  }
  const CivilDay day = civilDayFromDaysSince1970(days);
  const auto secondOfDay = withinDay / 1000;
  // Written by hand: dates are encoded by the million, and a formatting library costs ten times this.
  std::string text = withMilliseconds ? "0000-00-00T00:00:00.000Z" : "0000-00-00T00:00:00Z";
  writeDigits(text, 0, 4, day.year);
  writeDigits(text, 5, 2, day.month);
  writeDigits(text, 8, 2, day.day);
  writeDigits(text, 11, 2, secondOfDay / 3600);
  writeDigits(text, 14, 2, secondOfDay / 60 % 60);
  writeDigits(text, 17, 2, secondOfDay % 60);
  if (withMilliseconds) writeDigits(text, 20, 3, withinDay % 1000);
  return text;
}

bool isWritable(double milliseconds) {
  return milliseconds >= Date::distantPast().secondsSince1970() * 1000 && milliseconds < firstUnwritableSecond * 1000;
}

}  // namespace

bool hasISO8601Text(Date date) {
  const double seconds = date.secondsSince1970();
  return std::isfinite(seconds) && isWritable(std::round(seconds * 1000));
}

std::optional<Date> dateFromOutsideSeconds(double secondsSince1970) {
  const Date date = Date::fromSecondsSince1970(secondsSince1970);
  if (!hasISO8601Text(date)) return std::nullopt;
  return date;
}

std::optional<std::string> iso8601Text(Date date) {
  const double seconds = date.secondsSince1970();
  if (!std::isfinite(seconds)) return std::nullopt;
  const double milliseconds = std::round(seconds * 1000);
  if (!isWritable(milliseconds)) return std::nullopt;
  return dateText(milliseconds, true);
}

std::optional<std::string> iso8601SecondsText(Date date) {
  const double seconds = date.secondsSince1970();
  if (!std::isfinite(seconds)) return std::nullopt;
  const double milliseconds = std::floor(seconds) * 1000;
  if (!isWritable(milliseconds)) return std::nullopt;
  return dateText(milliseconds, false);
}

std::optional<Date> parseISO8601(std::string_view text) {
  DateTextReader reader(text);
  const auto year = reader.digits(4);
  if (!year || !reader.literal('-')) return std::nullopt;
  const auto month = reader.digits(2);
  if (!month || !reader.literal('-')) return std::nullopt;
  const auto day = reader.digits(2);
  if (!day || !reader.literal('T')) return std::nullopt;
  const auto time = readClockTime(reader);
  if (!time) return std::nullopt;
  double fraction = 0;
  if (reader.literal('.')) {
    const auto digits = reader.fraction();
    if (!digits) return std::nullopt;
    fraction = *digits;
  }
  const auto offset = reader.zoneOffset();
  if (!offset || !reader.atEnd()) return std::nullopt;

  const CivilDay civil{*year, *month, *day};
  if (*year < 1 || !isValidCivilDay(civil)) return std::nullopt;
  const std::int64_t days = daysSince1970(civil);
  const std::int64_t wholeSeconds =
      days * secondsPerDay + std::int64_t{time->hour} * 3600 + std::int64_t{time->minute} * 60 + time->second - *offset;
  // An offset can carry the first or the last day past the years that dates are written in; such a
  // text reads as no date, so that whatever reads a date can also write it back.
  return dateFromOutsideSeconds(static_cast<double>(wholeSeconds) + fraction);
}

}  // namespace tessaryn
