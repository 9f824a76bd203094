#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessaryn {

/// One standalone sentence of a memory with the candidate facts that support it. In a draft as a
/// model wrote it, `factIDs` hold packet references ("E3"); once finished, candidate IDs.
struct ActivityMemoryItem {
  std::string text;
  std::vector<std::string> factIDs;

  bool operator==(const ActivityMemoryItem&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryItem, (), (text, factIDs))

/// Items of one work topic.
struct ActivityMemorySection {
  std::string heading;
  std::vector<ActivityMemoryItem> items;

  bool operator==(const ActivityMemorySection&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemorySection, (), (heading, items))

/// Something a later agent must recognise: a ticket, a document, a person, a system, a file.
struct ActivityMemoryEntity {
  std::string name;
  std::string meaning;  ///< One line.
  std::vector<std::string> factIDs;

  bool operator==(const ActivityMemoryEntity&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryEntity, (), (name, meaning, factIDs))

/// The fields of a memory that a model writes.
struct ActivityMemoryDraft {
  std::string title;                        ///< Names the work itself.
  std::string description;                  ///< One or two sentences in the second person.
  std::string summary;                      ///< One or two short paragraphs.
  std::optional<std::string> priorContext;  ///< What the prior window's background adds.
  std::vector<ActivityMemoryEntity> entities;
  std::vector<ActivityMemorySection> sections;
  std::vector<ActivityMemoryItem> openItems;  ///< Unresolved questions, pending decisions, unfinished actions.

  bool operator==(const ActivityMemoryDraft&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryDraft, (),
                      (title, description, summary, priorContext, entities, sections, openItems))

}  // namespace tessaryn
