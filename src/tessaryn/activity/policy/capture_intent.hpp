#pragma once

#include <cstdint>
#include <optional>

#include "tessaryn/activity/policy/storage_policy.hpp"

namespace tessaryn {

/// Whether capture was asked for, and which resource, if any, holds it back for now.
struct ActivityCaptureIntent {
  enum class Resource { storage, backlog };

  bool requested = false;
  std::optional<Resource> resource;  ///< Set directly to record what holds capture back.

  /// Requested only when the user both asked for capture and allowed it; nothing holds it back.
  static ActivityCaptureIntent make(bool requested, bool allowed);

  /// Capture is asked for again; whatever held it back is forgotten.
  void request();
  /// Capture is no longer asked for; whatever held it back is forgotten.
  void clear();

  /// Whether capture held back by a resource may resume: it is enabled, asked for and not blocked,
  /// a resource is recorded, and `count` has fallen below that resource's threshold (the backlog's
  /// slowdown for `backlog`, its pause for `storage`). False while no resource is recorded.
  bool mayResume(bool enabled, bool blocked, std::int64_t count, const ActivityStoragePolicy& policy) const;

  bool operator==(const ActivityCaptureIntent&) const = default;
};

}  // namespace tessaryn
