#pragma once

#include <string>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"

namespace tessaryn {

/// "yyyy-MM-dd HH:mm:ss" of `date` on the wall clock of `zone`: 24 hours, no fraction, no zone.
/// Every processing note begins with it.
std::string noteTimestamp(Date date, const TimeZone& zone);

}  // namespace tessaryn
