#pragma once

#include <boost/describe.hpp>
#include <string>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// One export of a transcript.
struct ExportRecord {
  std::string destination;  ///< The identifier of the destination that wrote it.
  std::string location;     ///< Where it was written; for a folder export, the note file's path.
  Date exportedAt;

  bool operator==(const ExportRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(ExportRecord, (), (destination, location, exportedAt))

}  // namespace tessaryn
