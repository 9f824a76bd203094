#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The search index's storage figures as the add-on reports them, for the desktop application.
struct SearchCompactionInfo {
  std::int64_t databaseBytes = 0;
  std::int64_t reclaimableBytes = 0;  ///< What a compaction would free.
  std::int64_t availableBytes = 0;
  std::int64_t requiredFreeBytes = 0;  ///< What a compaction needs free.
  bool automaticEligible = false;
  bool hasTemporarySpace = false;
  std::optional<Date> lastCompactedAt;
  std::optional<std::int64_t> lastReclaimedBytes;

  bool operator==(const SearchCompactionInfo&) const = default;
};
BOOST_DESCRIBE_STRUCT(SearchCompactionInfo, (),
                      (databaseBytes, reclaimableBytes, availableBytes, requiredFreeBytes, automaticEligible,
                       hasTemporarySpace, lastCompactedAt, lastReclaimedBytes))

/// The outcome of a compaction of the search index.
struct SearchCompactionResult {
  bool compacted = false;
  std::optional<std::string> reason;
  std::optional<std::int64_t> reclaimedBytes;

  bool operator==(const SearchCompactionResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(SearchCompactionResult, (), (compacted, reason, reclaimedBytes))

}  // namespace tessaryn
