#pragma once

#include <string>
#include <string_view>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn::testing {

/// The date of an ISO 8601 text that is known to be valid.
Date dateAt(std::string_view text);

/// A zone of the system's data that is known to exist.
TimeZone zoneNamed(std::string_view name);

/// A recorded meeting that started 2025-03-04T09:00:00Z, with its id, title and no participants or
/// passages.
Transcript meeting(std::string_view id, std::string title);

/// A passage of a recording, `start` seconds in.
Segment passage(Speaker speaker, double start, std::string text);

}  // namespace tessaryn::testing
