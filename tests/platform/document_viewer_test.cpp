// The desktop layer against Debian's document viewer, whose desktop entry names no window class.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

// Its windows are of class "Evince" and its entry is org.gnome.Evince.desktop, which starts
// `evince`: the application is named by that entry, not by its window class.
TEST(DocumentViewer, IsNamedByItsDesktopEntry) {
  TemporaryFolder folder("viewer");
  desktop::AtspiDesktop desktop;
  LaunchedApplication viewer({"evince"}, folder / "evince.log");
  std::optional<desktop::FrontApplication> front;
  ASSERT_TRUE(waitUntil([&] {
    front = desktop.frontApplication();
    return front && front->pid == viewer.pid();
  })) << "the document viewer did not come to the front";
  const desktop::FrontApplication& found = present(front);
  EXPECT_EQ(found.bundleIdentifier, "org.gnome.Evince");
  EXPECT_EQ(found.name, "Document Viewer");
  const auto categories = present(found.entry).categories;
  EXPECT_NE(std::ranges::find(categories, "Office"), categories.end()) << "the entry's facts reach the policy";
}

}  // namespace
}  // namespace tessaryn::testing
