// The reader in front of a document viewer's long document, served on the private desktop's
// accessibility bus as evince serves one: only the pages in view are read, and the pages out of view
// are never asked anything that would make the viewer lay them out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/bus_page_desktop.hpp"
#include "support/desktop/viewer_document.hpp"
#include "support/present.hpp"
#include "support/text_pdf.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* identifier = "org.gnome.Evince";

ActivityReadResult readViewer(const BusPageApplication& served) {
  const desktop::FrontApplication front{.bundleIdentifier = identifier, .name = "Document Viewer", .pid = ::getpid()};
  BusPageDesktop desktop(served, front);
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {identifier};
  return ActivityTextReader::read(desktop, front, preferences);
}

TEST(ViewerDocumentReader, ReadsThePagesInViewInOrderAndAsksNothingOfThoseOutOfView) {
  const struct {
    const char* name;
    int pages;
    int current;
  } cases[] = {{"a document of 2 pages", 2, 1}, {"a document of 200 pages at page 40", 200, 40}};
  for (const auto& [name, pages, current] : cases) {
    SCOPED_TRACE(name);
    const ViewerDocument viewer(pages, current, 0);
    BusPageApplication served(viewer.nodes(), ViewerDocument::toolkit, 0);
    const auto result = readViewer(served);
    ASSERT_TRUE(result.observation) << caseName(result.reason);
    const std::string& text = present(result.observation).text;

    // The page's own text, beside which its link stands, reads as the pages show it, one after the other.
    const auto currentFirst = text.find(textPdfLine(current, ViewerDocument::firstLineInView));
    const auto currentLast = text.find(textPdfLine(current, ViewerDocument::linesPerPage));
    const auto nextFirst = text.find(textPdfLine(current + 1, 1));
    const auto nextLast = text.find(textPdfLine(current + 1, ViewerDocument::lastLineInViewOfNext));
    ASSERT_NE(currentFirst, std::string::npos) << text;
    ASSERT_NE(nextLast, std::string::npos) << text;
    EXPECT_LT(currentFirst, currentLast);
    EXPECT_LT(currentLast, nextFirst);
    EXPECT_LT(nextFirst, nextLast);
    EXPECT_EQ(text.find(textPdfLine(current, ViewerDocument::firstLineInView - 2)), std::string::npos) << text;
    EXPECT_EQ(text.find(textPdfLine(current + 1, ViewerDocument::lastLineInViewOfNext + 2)), std::string::npos) << text;
    EXPECT_NE(present(result.observation).captureLimited, std::optional(true)) << caseName(result.reason);

    for (int page = 1; page <= pages; ++page) {
      if (page == current || page == current + 1) continue;
      EXPECT_EQ(served.layoutQuestions(viewer.pageNode(page)), 0) << "page " << page << " was laid out";
      EXPECT_EQ(served.placeQuestions(viewer.pageNode(page)), 0) << "page " << page << " was placed";
    }
  }
}

}  // namespace
}  // namespace tessaryn::testing
