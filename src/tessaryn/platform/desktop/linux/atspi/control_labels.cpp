#include "tessaryn/platform/desktop/linux/atspi/control_labels.hpp"

#include <algorithm>
#include <string_view>

namespace tessaryn::desktop::atspi::ControlLabels {

namespace {

// The source of a name that is the text of another element, in Chromium's words.
constexpr std::string_view relatedElementName = "related-element";

bool isCheckedControl(std::uint32_t role) { return role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_RADIO_BUTTON; }

}  // namespace

bool mayLeaveLabelUnread(const NodeFacts& facts) {
  if (!isCheckedControl(facts.role)) return false;
  const auto source = facts.attributes.find("name-from");
  return source != facts.attributes.end() && source->second == relatedElementName;
}

bool leavesLabelUnread(const bus::Message& relations) {
  const auto types = relations.readLeadingNumbers();
  return !types || std::ranges::find(*types, static_cast<std::uint32_t>(ATSPI_RELATION_LABELLED_BY)) == types->end();
}

}  // namespace tessaryn::desktop::atspi::ControlLabels
