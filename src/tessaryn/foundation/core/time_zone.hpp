#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/civil_day.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// A wall-clock reading in some time zone.
struct CivilDateTime {
  CivilDay day;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const CivilDateTime&) const = default;
};

/// A time zone from the system's zone data.
class TimeZone {
 public:
  static TimeZone utc();
  /// The zone of this machine (`TZ`, else the system setting), UTC when it cannot be read.
  static TimeZone local();
  /// The zone of an IANA name such as "Europe/Berlin". Names are checked before the data is read,
  /// since the loader would open any path it was given: only letters, digits, "_", "+" and "-" in
  /// components joined by "/". Nothing for an unsafe or unknown name.
  static std::optional<TimeZone> named(std::string_view name);

  const std::string& name() const;

  CivilDateTime civilTime(Date date) const;
  /// The date of a wall-clock reading; a reading that a change of offset skips or repeats maps to
  /// the earlier of its possible dates.
  Date date(const CivilDateTime& time) const;
  /// The date that a calendar reaches when it counts forward to a wall-clock reading: a reading that a
  /// change of offset skips lies as far past the gap as it lay inside it (a skipped midnight gives the
  /// first instant of its day), and one that is repeated maps to the earlier of its dates.
  Date dateMovingPastGaps(const CivilDateTime& time) const;
  /// The first instant of the day that holds `date`: its midnight, or where a change of offset skips
  /// that midnight, the first reading after the gap, so that a day never starts inside the one before.
  Date startOfDay(Date date) const;
  /// The first instant of the calendar day after the one that holds `date`: its midnight, or where a
  /// change of offset skips that midnight, the first reading after the gap. A day whose own midnight
  /// was skipped still ends there, at the next midnight, not a day after its first reading.
  Date startOfNextDay(Date date) const;
  /// "yyyy-MM-dd" of the day that holds `date`, in ASCII digits.
  std::string dayKey(Date date) const;
  int utcOffsetSeconds(Date date) const;

 private:
  struct Zone;
  explicit TimeZone(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}

  std::shared_ptr<const Zone> zone_;
};

/// "yyyy-MM-dd" of a civil day.
std::string dayKeyText(const CivilDay& day);

}  // namespace tessaryn
