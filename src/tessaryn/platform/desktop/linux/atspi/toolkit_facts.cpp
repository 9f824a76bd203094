#include "tessaryn/platform/desktop/linux/atspi/toolkit_facts.hpp"

namespace tessaryn::desktop::atspi {

// GTK 4 marks nothing below its windows as showing; GTK names itself "GTK" with its version in
// either major version. GTK's grid lists the labels and fields of a form last one first, and other
// toolkits are not told apart for that: every one may.
ToolkitFacts toolkitFactsOf(const NodeMemory::Toolkit& toolkit) {
  const bool gtk4 = toolkit.name == "GTK" && toolkit.version.starts_with("4.");
  return {.mayMarkNothingShowing = gtk4, .mayListChildrenBackward = true};
}

}  // namespace tessaryn::desktop::atspi
