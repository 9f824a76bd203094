#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/desktop.hpp"

namespace tessaryn::testing {

/// How long a test waits for an application to show something. Applications start slowly on a
/// busy machine, and a wait ends as soon as its condition holds.
inline constexpr double patientSeconds = 90;

/// Asks `condition` again and again until it holds or `seconds` pass; answers whether it held.
bool waitUntil(const std::function<bool()>& condition, double seconds = patientSeconds);

/// Runs a command to its end; answers its exit status, or -1 when it could not run or was killed.
int runCommand(const std::vector<std::string>& arguments);

/// One element met in a walk, with what the walk read of it.
struct WalkedElement {
  desktop::Element element;
  desktop::ElementInfo info;
  std::string title;
  std::optional<std::string> value;  ///< Read for static texts and text areas.
  int depth = 0;
};

/// The elements below `root` (itself included) in depth-first order, reading children in pages as
/// the text reader does. Subtrees below `Role::none` are not entered.
std::vector<WalkedElement> walkTree(desktop::Desktop& desktop, const desktop::Element& root,
                                    std::size_t maximumElements = 20000);

/// The first element of a walk with the role; nothing when none has it.
std::optional<WalkedElement> firstWithRole(const std::vector<WalkedElement>& walk, desktop::Role role);

}  // namespace tessaryn::testing
