#pragma once

#include <array>
#include <boost/describe.hpp>
#include <cstdint>
#include <string_view>

namespace tessaryn {

/// Where the storage report files a measured file. The case name is the stored form, and the order
/// of the cases is the order of a report's buckets.
enum class TranscriptStorageCategory : std::uint8_t {
  transcripts,
  sourceRevisions,
  exportSnapshots,
  migrationBackups,
  managedInputs,
  textPassages,
  toolPassages,
  searchDatabase,
  sessions,
  profiles,
  exports,
  addons,
  clientBackups,
  activity,
  models,
  other,
};
BOOST_DESCRIBE_ENUM(TranscriptStorageCategory, transcripts, sourceRevisions, exportSnapshots, migrationBackups,
                    managedInputs, textPassages, toolPassages, searchDatabase, sessions, profiles, exports, addons,
                    clientBackups, activity, models, other)

inline constexpr std::size_t storageCategoryCount = 16;

/// Every category in bucket order.
std::array<TranscriptStorageCategory, storageCategoryCount> allStorageCategories();

/// The texts shown with a category: its title, what it holds, and whether its space may be reclaimed.
std::string_view title(TranscriptStorageCategory category);
std::string_view detail(TranscriptStorageCategory category);
std::string_view advice(TranscriptStorageCategory category);

/// The category of a file under the library root, from its path relative to the root alone (empty
/// pieces of the path are ignored). Never `exports`, `addons`, `clientBackups`, `activity` or
/// `models`: those are the categories of the other scanned folders.
TranscriptStorageCategory storageCategory(std::string_view relativePath);

}  // namespace tessaryn
