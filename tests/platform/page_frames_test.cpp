// Which boxes may lie over a page's text: only those of its own document, noted since the
// document was last looked at.

#include "tessaryn/platform/desktop/linux/atspi/page_frames.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessaryn::testing {
namespace {

using desktop::Element;
using desktop::Rect;
using desktop::atspi::PageFrames;

Element node(int number) { return Element{":1.7", "/org/a11y/atspi/accessible/" + std::to_string(number)}; }

const Element firstPage = node(1);
const Element secondPage = node(2);
const Element sidebar = node(10);
const Rect sidebarBox{0, 0, 200, 600};
const Rect textUnderSidebar{10, 100, 400, 20};

bool anyOver(const PageFrames& frames, const Element& document, const Rect& area) {
  return frames.anyOver(document, area, 1, [](const Element&) { return true; });
}

// A page with a fixed sidebar, read; then what is read after it.
TEST(PageFrames, ABoxCountsOnlyForItsDocumentAndOnlySinceItWasLastLookedAt) {
  const struct {
    const char* after;
    Element document;   // The document whose text is then asked about.
    bool lookedAgain;   // Whether that document is looked at again before it is asked.
    bool sidebarAgain;  // Whether the sidebar is noted again in that look.
    bool covered;
  } cases[] = {
      {"the same read of the page", firstPage, false, false, true},
      {"another page, in the same tab or another", secondPage, true, false, false},
      {"another page never looked at", secondPage, false, false, false},
      {"the page read again, the sidebar gone", firstPage, true, false, false},
      {"the page read again, the sidebar still there", firstPage, true, true, true},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.after);
    PageFrames frames;
    frames.beginLook(firstPage);
    frames.note(firstPage, sidebar, sidebarBox, true);
    if (expected.lookedAgain) frames.beginLook(expected.document);
    if (expected.sidebarAgain) frames.note(expected.document, sidebar, sidebarBox, true);
    EXPECT_EQ(anyOver(frames, expected.document, textUnderSidebar), expected.covered);
    EXPECT_EQ(frames.frameOf(expected.document, sidebar).has_value(), expected.covered);
  }
}

// Every document looked at holds its boxes until it is looked at again, up to a bound: the one
// least lately begun goes first.
TEST(PageFrames, TheDocumentsHeldAreBounded) {
  PageFrames frames;
  for (std::size_t number = 0; number <= PageFrames::maximumDocuments; ++number) {
    const Element document = node(static_cast<int>(1000 + number));
    frames.beginLook(document);
    frames.note(document, sidebar, sidebarBox, true);
  }
  EXPECT_FALSE(anyOver(frames, node(1000), textUnderSidebar)) << "the first is forgotten";
  EXPECT_TRUE(anyOver(frames, node(1001), textUnderSidebar));
  EXPECT_TRUE(anyOver(frames, node(static_cast<int>(1000 + PageFrames::maximumDocuments)), textUnderSidebar));
}

}  // namespace
}  // namespace tessaryn::testing
