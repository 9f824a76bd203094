// Text nested in nodes that a page shows as static text: an anchor left open around the rest of a
// page, an emphasis around inline code, inline code around links, a label without a control. Each
// piece of text comes once, in the order the page shows it, and never as the U+FFFC marks of the
// children that hold it.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* object = "\xEF\xBF\xBC";
constexpr int childrenAtOnce = 1000;

std::string marks(int count) {
  std::string text;
  for (int mark = 0; mark < count; ++mark) text += object;
  return text;
}

// Builds a page's nodes, each with its text and its place, in the order a test adds them.
class PageBuilder {
 public:
  PageBuilder() { nodes_.push_back({.role = ATSPI_ROLE_DOCUMENT_WEB, .extents = {0, 0, 1000, 800}}); }

  int add(int parent, std::uint32_t role, std::string text, std::map<std::string, std::string> attributes = {}) {
    const int index = static_cast<int>(nodes_.size());
    // One line of 20 points for each node, wide enough for its text.
    nodes_.push_back({.role = role,
                      .text = std::move(text),
                      .attributes = std::move(attributes),
                      .extents = {0, 20 * index, 900, 20}});
    nodes_[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
  }
  // The text of a node as the page holds it: its own words with a mark for each of its children.
  void setText(int node, std::string text) { nodes_[static_cast<std::size_t>(node)].text = std::move(text); }
  std::vector<BusPageNode> nodes() const { return nodes_; }

 private:
  std::vector<BusPageNode> nodes_;
};

// The page as Firefox shows it: an element's words are only in its own text, with a mark for each
// element child. An anchor left open, an emphasis and inline code are static nodes.
std::vector<BusPageNode> geckoPage() {
  PageBuilder page;
  page.setText(0, marks(5));
  page.add(0, ATSPI_ROLE_PARAGRAPH, "intro");
  const int anchor = page.add(0, ATSPI_ROLE_STATIC, marks(4), {{"tag", "a"}, {"id", "x"}});
  page.add(anchor, ATSPI_ROLE_HEADING, "Heading");
  const int table = page.add(anchor, ATSPI_ROLE_TABLE, object);
  const int row = page.add(table, ATSPI_ROLE_TABLE_ROW, marks(2));
  page.add(row, ATSPI_ROLE_TABLE_CELL, "cell one");
  page.add(row, ATSPI_ROLE_TABLE_CELL, "cell two");
  page.add(anchor, ATSPI_ROLE_PARAGRAPH, "para one");
  page.add(anchor, ATSPI_ROLE_PARAGRAPH, "para two");
  const int pre = page.add(0, ATSPI_ROLE_SECTION, std::string("line a ") + object + " line b", {{"tag", "pre"}});
  const int emphasis = page.add(pre, ATSPI_ROLE_STATIC, object, {{"tag", "em"}});
  page.add(emphasis, ATSPI_ROLE_STATIC, "NAME", {{"tag", "code"}});
  const int paragraph = page.add(0, ATSPI_ROLE_PARAGRAPH, std::string("call ") + object + " now");
  const int code = page.add(paragraph, ATSPI_ROLE_STATIC, std::string("fn gamma() -> ") + object, {{"tag", "code"}});
  page.add(code, ATSPI_ROLE_LINK, "Output");
  page.add(0, ATSPI_ROLE_LABEL, "Orphan label");
  return page.nodes();
}

// The same page as Chromium shows it: the anchor is a section, and every element that holds words
// also lists them as static children of their own, text runs that repeat them.
std::vector<BusPageNode> chromiumPage() {
  PageBuilder page;
  page.setText(0, marks(5));
  const int intro = page.add(0, ATSPI_ROLE_PARAGRAPH, "intro");
  page.add(intro, ATSPI_ROLE_STATIC, "intro");
  const int anchor = page.add(0, ATSPI_ROLE_SECTION, marks(4), {{"tag", "a"}, {"id", "x"}});
  const int heading = page.add(anchor, ATSPI_ROLE_HEADING, "Heading");
  page.add(heading, ATSPI_ROLE_STATIC, "Heading");
  const int table = page.add(anchor, ATSPI_ROLE_SECTION, object, {{"tag", "table"}});
  const int row = page.add(table, ATSPI_ROLE_SECTION, marks(2), {{"tag", "tr"}});
  for (const char* cell : {"cell one", "cell two"}) {
    const int holder = page.add(row, ATSPI_ROLE_SECTION, cell, {{"tag", "td"}});
    page.add(holder, ATSPI_ROLE_STATIC, cell);
  }
  for (const char* words : {"para one", "para two"}) {
    const int holder = page.add(anchor, ATSPI_ROLE_PARAGRAPH, words);
    page.add(holder, ATSPI_ROLE_STATIC, words);
  }
  const int pre = page.add(0, ATSPI_ROLE_SECTION, std::string("line a ") + object + " line b", {{"tag", "pre"}});
  page.add(pre, ATSPI_ROLE_STATIC, "line a ");
  const int emphasis = page.add(pre, ATSPI_ROLE_STATIC, object, {{"tag", "em"}});
  const int name = page.add(emphasis, ATSPI_ROLE_STATIC, "NAME", {{"tag", "code"}});
  page.add(name, ATSPI_ROLE_STATIC, "NAME");
  page.add(pre, ATSPI_ROLE_STATIC, " line b");
  const int paragraph = page.add(0, ATSPI_ROLE_PARAGRAPH, std::string("call ") + object + " now");
  page.add(paragraph, ATSPI_ROLE_STATIC, "call ");
  const int code = page.add(paragraph, ATSPI_ROLE_STATIC, std::string("fn gamma() -> ") + object, {{"tag", "code"}});
  page.add(code, ATSPI_ROLE_STATIC, "fn gamma() -> ");
  const int link = page.add(code, ATSPI_ROLE_LINK, "Output");
  page.add(link, ATSPI_ROLE_STATIC, "Output");
  page.add(paragraph, ATSPI_ROLE_STATIC, " now");
  const int label = page.add(0, ATSPI_ROLE_LABEL, "Orphan label");
  page.add(label, ATSPI_ROLE_STATIC, "Orphan label");
  return page.nodes();
}

const std::vector<std::string> shownInOrder = {
    "intro", "Heading", "cell one", "cell two",       "para one", "para two", "line a ",
    "NAME",  " line b", "call ",    "fn gamma() -> ", "Output",   " now",     "Orphan label",
};

// The texts a walk of the page reads, as the text reader walks it: the visible text of every node
// that the desktop calls static text, then its children, depth first.
class TextWalk {
 public:
  explicit TextWalk(desktop::Desktop& desktop) : desktop_(desktop) {}

  void walk(const desktop::Element& element) {
    const auto info = desktop_.inspect(element);
    if (info.role == desktop::Role::staticText) read(element, info);
    const auto children = desktop_.children(element, 0, childrenAtOnce);
    if (!children) {
      passedOver_ = true;
      return;
    }
    if (desktop_.passesOverText(element)) passedOver_ = true;
    for (const auto& child : *children) walk(child);
  }

  const std::vector<std::string>& texts() const { return texts_; }
  bool passedOver() const { return passedOver_; }

 private:
  void read(const desktop::Element& element, const desktop::ElementInfo& info) {
    const desktop::Rect screen{0, 0, 1000, 800};
    const std::optional<desktop::Rect> frame = info.frame;
    const std::optional<desktop::VisibleText> visible =
        desktop_.visibleTexts(std::span(&element, 1), std::span(&screen, 1), std::span(&frame, 1), INT64_MAX).front();
    const auto text = visible ? visible->text : desktop_.string(element, desktop::StringAttribute::value);
    if (text && !text->empty()) texts_.push_back(*text);
  }

  desktop::Desktop& desktop_;
  std::vector<std::string> texts_;
  bool passedOver_ = false;
};

TEST(NestedText, EachPieceOfAStaticNodesTextComesOnceInItsPlace) {
  const struct {
    const char* browser;
    std::vector<BusPageNode> page;
  } cases[] = {{"Gecko", geckoPage()}, {"Chromium", chromiumPage()}};
  for (const auto& [browser, page] : cases) {
    SCOPED_TRACE(browser);
    BusPageApplication application(page, browser, 0);
    desktop::AtspiDesktop desktop;
    TextWalk walk(desktop);
    walk.walk(application.element(0));
    EXPECT_EQ(walk.texts(), shownInOrder);
    for (const auto& text : walk.texts()) EXPECT_EQ(text.find(object), std::string::npos) << text;
    EXPECT_FALSE(walk.passedOver());
  }
}

TEST(NestedText, InlineCodeWithLinksGivesItsWordsBetweenTheLinks) {
  PageBuilder page;
  page.setText(0, object);
  const int pre = page.add(0, ATSPI_ROLE_SECTION, object, {{"tag", "pre"}});
  const int code = page.add(pre, ATSPI_ROLE_STATIC, std::string("pub struct Alpha<T, A = ") + object + "> x " + object,
                            {{"tag", "code"}});
  page.add(code, ATSPI_ROLE_LINK, "Global");
  page.add(code, ATSPI_ROLE_LINK, "Other");
  BusPageApplication application(page.nodes(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  TextWalk walk(desktop);
  walk.walk(application.element(0));
  EXPECT_EQ(walk.texts(), (std::vector<std::string>{"pub struct Alpha<T, A = ", "Global", "> x ", "Other"}));
  EXPECT_FALSE(walk.passedOver());
}

// Gecko gives every child of a node that holds text a U+FFFC in its text, so a node whose text has
// words and no mark is never asked for children, which saves a question for most nodes of a page.
// A text without words may stand in for one not yet filled in, and any other toolkit may list
// children that its text does not mark: those are still asked.
TEST(NestedText, AGeckoNodeIsAskedForChildrenOnlyWhereItsTextLeavesRoomForThem) {
  for (const char* toolkit : {"Gecko", "Chromium"}) {
    SCOPED_TRACE(toolkit);
    PageBuilder page;
    page.setText(0, marks(3));
    const int marked = page.add(0, ATSPI_ROLE_PARAGRAPH, std::string("call ") + object + " now");
    const int link = page.add(marked, ATSPI_ROLE_LINK, "Output");
    const int plain = page.add(0, ATSPI_ROLE_PARAGRAPH, "plain words");
    const int blank = page.add(0, ATSPI_ROLE_PARAGRAPH, " ");
    page.add(blank, ATSPI_ROLE_LINK, "Inside blank");
    BusPageApplication application(page.nodes(), toolkit, 0);
    desktop::AtspiDesktop desktop;
    TextWalk walk(desktop);
    walk.walk(application.element(0));
    walk.walk(application.element(0));
    const std::vector<std::string> once = {"call ", "Output", " now", "plain words", "Inside blank"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(walk.texts(), twice);
    const bool gecko = std::string(toolkit) == "Gecko";
    EXPECT_EQ(application.childrenQuestions(link), gecko ? 0 : 2);
    EXPECT_EQ(application.childrenQuestions(plain), gecko ? 0 : 2);
    EXPECT_EQ(application.childrenQuestions(marked), 2);
    EXPECT_EQ(application.childrenQuestions(blank), 2);
  }
}

}  // namespace
}  // namespace tessaryn::testing
