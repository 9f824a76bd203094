#include "tessaryn/activity/policy/protected_focus.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tessaryn {
namespace {

ActivityTextNodeInfo node(ActivityRole role) {
  ActivityTextNodeInfo info;
  info.role = role;
  return info;
}

// The focus is element 0 of `chain`, and each element's parent is the next one.
bool focusIsProtected(const std::vector<ActivityTextNodeInfo>& chain) {
  const auto inspect = [&](std::size_t element) { return chain[element]; };
  const auto parent = [&](std::size_t element) -> std::optional<std::size_t> {
    if (element + 1 >= chain.size()) return std::nullopt;
    return element + 1;
  };
  return ActivityCapturePolicy::hasProtectedFocus(std::optional<std::size_t>(0), inspect, parent);
}

// A chain of `groups` groups below the focus's top element `top`.
std::vector<ActivityTextNodeInfo> below(const ActivityTextNodeInfo& top, int groups) {
  std::vector<ActivityTextNodeInfo> chain(static_cast<std::size_t>(groups), node(ActivityRole::group));
  chain.push_back(top);
  return chain;
}

TEST(ActivityCapturePolicy, FindsSecretInputInTheFocusOrItsNearestAncestors) {
  ActivityTextNodeInfo protectedGroup = node(ActivityRole::group);
  protectedGroup.protected_ = true;
  ActivityTextNodeInfo secureSubrole = node(ActivityRole::textField);
  secureSubrole.subrole = ActivitySubrole::secureTextField;
  struct Case {
    std::string_view chain;
    std::vector<ActivityTextNodeInfo> nodes;
    bool protectedFocus;
  };
  const Case cases[] = {
      {"a secure field in focus", below(node(ActivityRole::secureTextField), 0), true},
      {"a field whose subrole is secure", below(secureSubrole, 0), true},
      {"protected content 11 elements up", below(protectedGroup, 11), true},
      {"a secure field 12 elements up", below(node(ActivityRole::secureTextField), 12), false},
      {"an element that could not be read", below(node(ActivityRole::none), 0), false},
      {"a secure field beyond the window", {node(ActivityRole::window), node(ActivityRole::secureTextField)}, false},
      {"plain groups", below(node(ActivityRole::group), 3), false},
  };
  for (const Case& test : cases) EXPECT_EQ(focusIsProtected(test.nodes), test.protectedFocus) << test.chain;
  EXPECT_FALSE(ActivityCapturePolicy::hasProtectedFocus(
      std::optional<std::size_t>(), [](std::size_t) { return node(ActivityRole::secureTextField); },
      [](std::size_t) { return std::optional<std::size_t>(); }))
      << "no focus";
}

}  // namespace
}  // namespace tessaryn
