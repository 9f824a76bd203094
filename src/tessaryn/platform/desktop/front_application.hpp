#pragma once

#include <optional>
#include <string>

#include "tessaryn/activity/policy/application_entry.hpp"

namespace tessaryn::desktop {

/// The application that owns the window in front.
struct FrontApplication {
  /// The identifier that capture rules are keyed on ("org.mozilla.firefox"): 1 to 255 bytes without
  /// white space. Absent when the application gives none that qualifies.
  std::optional<std::string> bundleIdentifier;
  std::string name;  ///< The name people know it by; never empty.
  int pid = 0;
  /// What its desktop entry says it is, when one was found.
  std::optional<ActivityApplicationEntry> entry = std::nullopt;

  bool operator==(const FrontApplication&) const = default;
};

}  // namespace tessaryn::desktop
