#pragma once

#include <cstdint>
#include <optional>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The figures of a storage report of the activity history. Sizes are bytes. Not stored.
struct ActivityStorageBreakdown {
  std::int64_t diaryBytes = 0;
  std::int64_t diaryProblems = 0;  ///< Diary records with problems.
  std::int64_t rawBytes = 0;       ///< Raw captures.
  std::int64_t summaryBytes = 0;   ///< Period summaries.
  std::int64_t metadataBytes = 0;
  std::int64_t dailyBytes = 0;  ///< Daily summaries.
  std::int64_t indexBytes = 0;  ///< The search index.
  std::int64_t databaseBytes = 0;
  std::int64_t rollbackBytes = 0;  ///< Rollback data of the database.
  std::int64_t reusableBytes = 0;  ///< Space that can be reused.
  std::int64_t pinnedCount = 0;
  std::int64_t segmentCount = 0;
  std::int64_t dailyCount = 0;
  std::int64_t dailyProblems = 0;
  std::int64_t backlog = 0;  ///< Items waiting for background processing.
  std::int64_t estimatedModelBatches = 0;
  std::int64_t lastDayBytes = 0;   ///< Taken by the most recent day.
  std::optional<Date> oldest;      ///< Oldest stored activity.
  std::optional<Date> graceUntil;  ///< End of a grace period.

  /// The database with its rollback data.
  std::int64_t databaseTotalBytes() const { return databaseBytes + rollbackBytes; }
};

}  // namespace tessaryn
