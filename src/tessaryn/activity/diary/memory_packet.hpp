#pragma once

#include <boost/describe.hpp>
#include <string>

#include "tessaryn/activity/diary/memory_draft.hpp"

namespace tessaryn {

/// One partial synthesis of a day kept between runs: the draft a model wrote for one packet of
/// evidence, as it wrote it, under the digest of everything that went into that call.
struct ActivityMemoryPacket {
  std::string key;
  ActivityMemoryDraft draft;

  bool operator==(const ActivityMemoryPacket&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryPacket, (), (key, draft))

}  // namespace tessaryn
