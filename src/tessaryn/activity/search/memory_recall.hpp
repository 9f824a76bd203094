#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/diary_child.hpp"
#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// A compact preview of the memory of a day or a ten-minute window, pointing to the record that
/// holds it. Unlike a hit's, its link is stored as it was given. Which optional memory parts it
/// carries is the reader's choice; nothing here is cut or checked.
struct ActivityMemoryRecallEntry {
  std::optional<std::vector<ActivityDiaryChild>> children;
  std::optional<std::int64_t> totalChildren;
  std::optional<Date> indexThrough;
  std::optional<Date> narrativeThrough;
  std::optional<bool> archiveFinalized;
  std::string id;  ///< Of the day or ten-minute record.
  std::string revision;
  std::string level;  ///< "day" or "10min".
  Date startedAt;
  Date endedAt;
  std::vector<std::string> appNames;
  bool coverageComplete = false;
  bool memoryAvailable = false;
  std::string title;
  std::string description;
  std::optional<std::string> summary;
  std::optional<std::string> priorContext;
  std::optional<std::vector<ActivityMemoryEntity>> entities;
  std::optional<std::vector<ActivityMemorySection>> sections;
  std::optional<std::vector<ActivityMemoryItem>> openItems;
  std::string model;
  std::string openURL;

  /// An entry of the twelve required fields; the optional ones start absent.
  static ActivityMemoryRecallEntry make(std::string id, std::string revision, std::string level, Date startedAt,
                                        Date endedAt, std::vector<std::string> appNames, bool coverageComplete,
                                        bool memoryAvailable, std::string title, std::string description,
                                        std::string model, std::string openURL) {
    ActivityMemoryRecallEntry entry;
    entry.id = std::move(id);
    entry.revision = std::move(revision);
    entry.level = std::move(level);
    entry.startedAt = startedAt;
    entry.endedAt = endedAt;
    entry.appNames = std::move(appNames);
    entry.coverageComplete = coverageComplete;
    entry.memoryAvailable = memoryAvailable;
    entry.title = std::move(title);
    entry.description = std::move(description);
    entry.model = std::move(model);
    entry.openURL = std::move(openURL);
    return entry;
  }

  bool operator==(const ActivityMemoryRecallEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryRecallEntry, (),
                      (children, totalChildren, indexThrough, narrativeThrough, archiveFinalized, id, revision, level,
                       startedAt, endedAt, appNames, coverageComplete, memoryAvailable, title, description, summary,
                       priorContext, entities, sections, openItems, model, openURL))

/// A page of work-recall previews, newest first; `next` is handed back as the cursor.
struct ActivityMemoryRecallPage {
  std::vector<ActivityMemoryRecallEntry> entries;
  std::optional<std::string> next;
  std::vector<std::string> notices;

  bool operator==(const ActivityMemoryRecallPage&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryRecallPage, (), (entries, next, notices))

}  // namespace tessaryn
