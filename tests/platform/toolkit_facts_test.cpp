// What the desktop says of an application's toolkit, from the name and the version it gives itself.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include "support/desktop/bus_page_application.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

TEST(ToolkitFacts, OnlyGtk4MayMarkNothingShowing) {
  const struct {
    const char* toolkit;
    const char* version;
    bool mayMarkNothingShowing;
  } cases[] = {
      {"GTK", "4.8.3", true},      {"GTK", "3.24.38", false},
      {"Gecko", "115.6.0", false}, {"Chromium", "120.0.6099.224", false},
      {"Qt", "4.8.7", false},
  };
  for (const auto& [toolkit, version, mayMarkNothingShowing] : cases) {
    SCOPED_TRACE(std::string(toolkit) + " " + version);
    BusPageApplication application({{.role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}}}, toolkit, 0, version);
    desktop::AtspiDesktop desktop;
    const desktop::Element root{application.element(0).busName, "/org/a11y/atspi/accessible/root"};
    const auto facts = desktop.toolkitFacts(root);
    EXPECT_EQ(facts.mayMarkNothingShowing, mayMarkNothingShowing);
    EXPECT_TRUE(facts.mayListChildrenBackward);
  }
}

}  // namespace
}  // namespace tessaryn::testing
