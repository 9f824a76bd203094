#pragma once

#include <boost/describe.hpp>
#include <optional>

namespace tessaryn {

/// Sync switches of the settings ("sync").
struct SyncConfig {
  std::optional<bool> speakerProfiles;  ///< Absent counts as on.

  bool operator==(const SyncConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(SyncConfig, (), (speakerProfiles))

}  // namespace tessaryn
