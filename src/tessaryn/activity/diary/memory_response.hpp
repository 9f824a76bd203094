#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/activity/diary/memory_draft.hpp"

namespace tessaryn {

/// What a memory synthesis returns: the finished draft of its final pass and its counts.
struct ActivityMemoryResponse {
  ActivityMemoryDraft draft;
  std::string model;  ///< The method label.
  std::int64_t modelCalls = 0;
  std::int64_t droppedItems = 0;
  /// Revision of the prior-window context the synthesis read.
  std::optional<std::string> contextRevision;

  bool operator==(const ActivityMemoryResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryResponse, (), (draft, model, modelCalls, droppedItems, contextRevision))

}  // namespace tessaryn
