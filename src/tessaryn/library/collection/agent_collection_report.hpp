#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaryn {

/// What one collection run did. Every key is written and required when read.
struct AgentCollectionReport {
  std::int64_t imported = 0;        ///< Conversations stored with a new original revision.
  std::int64_t unchanged = 0;       ///< Conversations found unchanged, and the rows of skipped input files.
  std::int64_t exported = 0;        ///< Notes written.
  std::int64_t skipped = 0;         ///< Input files that yielded no conversation where that is no error.
  std::vector<std::string> errors;  ///< Every message of the run, in the order they arose.

  bool operator==(const AgentCollectionReport&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentCollectionReport, (), (imported, unchanged, exported, skipped, errors))

}  // namespace tessaryn
