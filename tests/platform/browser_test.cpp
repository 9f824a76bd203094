// The desktop layer against the two browsers, each showing a page that the test serves on the
// loopback address. The browsers are kept off every other address: all their other traffic goes
// to a proxy address where nothing listens.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "support/desktop/browser_suite.hpp"
#include "support/desktop/browsers.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/desktop/loopback_page_server.hpp"
#include "support/desktop/visible_range.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Role;
using desktop::Subrole;

// The page's own U+FEFF stays; Gecko's padding after the emoji does not come through.
constexpr const char* body = R"(<header><p>Banner words</p></header>
<nav><a href="#one">First link</a> <a href="#two">Second link</a></nav>
<main>
<h1>Main heading</h1>
<p>Hello <a href="#x">linked words</a> and more &#x1F600; after e&#x301; &#x4E2D;&#x6587; &#xFEFF;x.</p>
<table><tr><td>Cell A</td><td>Cell <i>B</i></td></tr></table>
<input id="field" type="text" value="typed value">
<input type="search" value="query">
<input type="password" value="hunter2">
<div contenteditable="true">editable words</div>
</main>
<footer>Footer words</footer>)";
constexpr const char* pageTitle = "Tessaryn page";

// The text after the link, with the emoji at UTF-16 offset 10.
constexpr const char* afterLink = " and more \xF0\x9F\x98\x80 after e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87 \xEF\xBB\xBFx.";
constexpr int emojiOffset = 10;

// The walked element whose text starts with `start`.
std::optional<WalkedElement> textStarting(const std::vector<WalkedElement>& walk, std::string_view start) {
  for (const auto& walked : walk) {
    if (walked.value && walked.value->starts_with(start)) return walked;
  }
  return std::nullopt;
}

// The page in a walk, when the walk holds it.
std::optional<WalkedElement> pageIn(const std::vector<WalkedElement>& walk, const std::string& url,
                                    desktop::Desktop& desktop) {
  for (const auto& walked : walk) {
    if (walked.info.role != Role::webArea || walked.info.hidden || walked.title != pageTitle) continue;
    if (desktop.string(walked.element, desktop::StringAttribute::url) == url) return walked;
  }
  return std::nullopt;
}

// The elements below `root` in a walk, with whether an editable element lies on the way down.
std::vector<std::pair<WalkedElement, bool>> below(const std::vector<WalkedElement>& walk,
                                                  const desktop::Element& root) {
  std::vector<std::pair<WalkedElement, bool>> found;
  std::vector<bool> editableAbove;
  int rootDepth = -1;
  for (const auto& walked : walk) {
    if (rootDepth < 0) {
      if (walked.element == root) rootDepth = walked.depth;
      continue;
    }
    if (walked.depth <= rootDepth) break;
    editableAbove.resize(static_cast<std::size_t>(walked.depth - rootDepth));
    const bool inherited = editableAbove.size() > 1 && editableAbove[editableAbove.size() - 2];
    editableAbove.back() = inherited || walked.info.editable;
    found.emplace_back(walked, editableAbove.back());
  }
  return found;
}

std::string collapsed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One browser showing the page, shared by the tests of its suite: browsers start slowly. Once the
// window's title says the page is ready, which asks nothing of the page, the window is walked as
// the recorder reads it: once, and again at the recorder's next samples only while the walk finds
// no page text (Chromium builds its page for assistive technology only once asked). Firefox must
// give its page on the first walk. The tests check the walk that found the page.
class BrowserSession {
 public:
  explicit BrowserSession(const Browser& browser) : server_(pageTitledWhenReady(pageTitle, body)) {
    application_ =
        std::make_unique<LaunchedApplication>(browser.command(folder_, server_.url()), folder_ / "browser.log");
    if (!waitForFrontWindow(desktop_, application_->pid(), pageTitle)) return;
    root_ = desktop_.application(application_->pid());
    if (root_) window_ = desktop_.focusedWindow(*root_);
    if (!window_) return;
    const auto start = std::chrono::steady_clock::now();
    for (const double at : recorderSamplesOfAnEmptyWindow) {
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(at)));
      walk_ = walkTree(desktop_, *window_);
      ++walks_;
      if (textStarting(walk_, "Banner words")) break;
    }
    page_ = pageIn(walk_, server_.url(), desktop_);
  }

  bool ready() const { return page_.has_value(); }

  TemporaryFolder folder_{"browser"};
  desktop::AtspiDesktop desktop_;
  LoopbackPageServer server_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<desktop::Element> root_;
  std::optional<desktop::Element> window_;
  std::vector<WalkedElement> walk_;
  std::optional<WalkedElement> page_;
  int walks_ = 0;
};

template <typename Kind>
class BrowserPage : public SharedBrowserSession<BrowserSession, Kind> {};

TYPED_TEST_SUITE(BrowserPage, BrowserKinds, BrowserName);

TYPED_TEST(BrowserPage, IsTheFrontApplicationUnderTheBrowserIdentifier) {
  const auto front = this->session_->desktop_.frontApplication();
  ASSERT_TRUE(front);
  EXPECT_EQ(present(front).bundleIdentifier, TypeParam::get().bundleIdentifier);
  EXPECT_EQ(present(front).pid, this->session_->application_->pid());
  ASSERT_TRUE(present(this->session_->page_).info.frame)
      << "a page always has a place, even where the browser leaves it unset";
  EXPECT_GT(present(present(this->session_->page_).info.frame).width, 400);
  if (std::string_view(TypeParam::get().label) == "Firefox") {
    EXPECT_EQ(this->session_->walks_, 1) << "Firefox gives its page on the first walk";
  }
  for (const auto* start : {"Banner words", "Footer words", afterLink}) {
    const auto walked = textStarting(this->session_->walk_, start);
    EXPECT_TRUE(walked && present(walked).info.frame && !present(walked).info.hidden) << start;
  }
}

TYPED_TEST(BrowserPage, GivesEachPieceOfTextOnceInOrder) {
  std::string text;
  for (const auto& [walked, insideEditable] : below(this->session_->walk_, present(this->session_->page_).element)) {
    if (walked.info.role == Role::staticText && !insideEditable && walked.value) text += *walked.value + " ";
  }
  text = collapsed(text);
  EXPECT_NE(text.find("Banner words First link Second link Main heading Hello linked words and more "
                      "\xF0\x9F\x98\x80 after e\xCC\x81 \xE4\xB8\xAD\xE6\x96\x87 \xEF\xBB\xBFx. Cell A Cell B"),
            std::string::npos)
      << text;
  EXPECT_EQ(occurrences(text, "linked words"), 1U) << text;
  EXPECT_EQ(occurrences(text, "Hello"), 1U) << text;
  EXPECT_EQ(occurrences(text, "editable words"), 0U) << "an editable section is not page text: " << text;
  EXPECT_EQ(occurrences(text, "hunter2"), 0U) << text;
}

TYPED_TEST(BrowserPage, NamesFieldsLandmarksAndEditableSections) {
  std::set<Subrole> landmarks;
  std::map<Role, int> fields;
  bool editableSection = false;
  for (const auto& [walked, insideEditable] : below(this->session_->walk_, present(this->session_->page_).element)) {
    landmarks.insert(walked.info.subrole);
    fields[walked.info.role] += 1;
    if (walked.info.role == Role::group && walked.info.editable) editableSection = true;
    if (walked.info.role == Role::secureTextField) {
      EXPECT_TRUE(walked.info.protectedContent);
    }
  }
  for (const auto landmark :
       {Subrole::landmarkBanner, Subrole::landmarkNavigation, Subrole::landmarkMain, Subrole::landmarkContentInfo}) {
    EXPECT_TRUE(landmarks.contains(landmark)) << desktop::subroleName(landmark);
  }
  EXPECT_EQ(fields[Role::textField], 1);
  EXPECT_EQ(fields[Role::searchField], 1);
  EXPECT_EQ(fields[Role::secureTextField], 1);
  EXPECT_TRUE(editableSection);
}

TYPED_TEST(BrowserPage, ReadsTextInUtf16AndFindsItByPosition) {
  std::optional<WalkedElement> mixed;
  for (const auto& [walked, insideEditable] : below(this->session_->walk_, present(this->session_->page_).element)) {
    if (walked.info.role == Role::staticText && walked.value && walked.value->starts_with(afterLink)) mixed = walked;
  }
  ASSERT_TRUE(mixed && present(mixed).info.frame);
  EXPECT_EQ(this->session_->desktop_.stringForRange(present(mixed).element, {emojiOffset, 2}), "\xF0\x9F\x98\x80");
  const auto whole = visibleRangeOf(this->session_->desktop_, present(mixed).element,
                                    present(present(this->session_->page_).info.frame));
  ASSERT_TRUE(whole);
  EXPECT_EQ(present(whole).location, 0);
  EXPECT_EQ(this->session_->desktop_.stringForRange(present(mixed).element, present(whole)), present(mixed).value);

  // Chromium lays out the characters of a text for assistive technology only once asked, and
  // answers with an empty rectangle until then; the desktop asks again.
  const auto emoji = this->session_->desktop_.boundsForRange(present(mixed).element, {emojiOffset, 2});
  ASSERT_TRUE(emoji);
  const desktop::Point middle{present(emoji).x + present(emoji).width / 2,
                              present(emoji).y + present(emoji).height / 2};
  EXPECT_EQ(this->session_->desktop_.rangeForPosition(present(mixed).element, middle),
            (desktop::TextRange{emojiOffset, 2}));
}

TYPED_TEST(BrowserPage, FocusInAFieldIsFoundAndLeadsUpToThePage) {
  std::optional<WalkedElement> field;
  for (const auto& [walked, insideEditable] : below(this->session_->walk_, present(this->session_->page_).element)) {
    if (walked.info.role == Role::textField) field = walked;
  }
  ASSERT_TRUE(field && present(field).info.frame);
  const auto& frame = present(present(field).info.frame);
  ASSERT_EQ(runCommand({"xdotool", "mousemove", std::to_string(static_cast<int>(frame.x + frame.width / 2)),
                        std::to_string(static_cast<int>(frame.y + frame.height / 2)), "click", "1"}),
            0);
  // The field's own state says when the click has arrived; the focus is looked for once.
  ASSERT_TRUE(waitUntil([&] { return this->session_->desktop_.inspect(present(field).element).focused; }));
  const auto focused = this->session_->desktop_.focusedElement(present(this->session_->root_));
  ASSERT_EQ(focused, present(field).element) << "focus is on " << (focused ? present(focused).path : "nothing");

  // The reader looks at 24 ancestors at most: the page and then the window lie well within them.
  std::vector<Role> roles;
  for (auto above = this->session_->desktop_.parent(present(focused)); above && roles.size() < 24;
       above = this->session_->desktop_.parent(*above)) {
    roles.push_back(this->session_->desktop_.inspect(*above).role);
    if (roles.back() == Role::window) break;
  }
  ASSERT_FALSE(roles.empty());
  EXPECT_EQ(roles.back(), Role::window);
  EXPECT_NE(std::ranges::find(roles, Role::webArea), roles.end());
  EXPECT_LE(roles.size(), 8U);
}

// After the focus test, which leaves the focus in the text field.
TYPED_TEST(BrowserPage, TypingIsHeardAsAValueChange) {
  auto& desktop = this->session_->desktop_;
  const desktop::NotificationKind kinds[] = {desktop::NotificationKind::valueChanged};
  const auto observer = desktop.observe(present(this->session_->root_), kinds, std::nullopt);
  const auto field = desktop.focusedElement(present(this->session_->root_));
  ASSERT_TRUE(field);
  ASSERT_EQ(desktop.inspect(present(field)).role, Role::textField);
  ASSERT_EQ(runCommand({"xdotool", "type", "--delay", "50", "xyz"}), 0);
  std::optional<desktop::Notification> heard;
  EXPECT_TRUE(waitUntil([&] {
    heard = observer->next(Deadline::after(1), {});
    return heard && present(heard).element == present(field);
  }));
  EXPECT_EQ(present(heard).kind, desktop::NotificationKind::valueChanged);
}

// Last of the suite: it opens a second window and closes it again.
TYPED_TEST(BrowserPage, FocusIsLookedForInTheActiveWindowOnly) {
  auto& desktop = this->session_->desktop_;
  const auto& root = present(this->session_->root_);
  const auto first = present(this->session_->window_);
  const desktop::NotificationKind kinds[] = {desktop::NotificationKind::focusChanged};
  const auto observer = desktop.observe(root, kinds, std::nullopt);
  ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+n"}), 0);
  std::optional<desktop::Element> second;
  ASSERT_TRUE(waitUntil([&] {
    second = desktop.focusedWindow(root);
    return second && present(second) != first;
  }));
  // The page in the first window may still say it is focused; the focus is in the second window.
  // The second window's own focus event says when there is a focus to look for.
  const auto inSecond = [&](std::optional<desktop::Element> element) {
    for (int steps = 0; element && steps < 24; ++steps) {
      if (*element == second) return true;
      element = desktop.parent(*element);
    }
    return false;
  };
  // The focus has settled once an element inside the second window, not the window itself, says
  // that it holds it.
  std::optional<desktop::Element> heard;
  EXPECT_TRUE(waitUntil([&] {
    const auto notification = observer->next(Deadline::after(1), {});
    if (notification && notification->element != second && inSecond(notification->element))
      heard = notification->element;
    return heard && desktop.inspect(present(heard)).focused;
  }));
  const auto focused = desktop.focusedElement(root);
  const auto active = desktop.focusedWindow(root);
  EXPECT_TRUE(inSecond(focused)) << "focus is on " << (focused ? present(focused).path : "nothing") << ", heard on "
                                 << (heard ? present(heard).path : "nothing") << ", the active window is "
                                 << (active ? present(active).path : "none");

  ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+shift+w"}), 0);
  EXPECT_TRUE(waitUntil([&] { return desktop.focusedWindow(root) == first; }));
}

}  // namespace
}  // namespace tessaryn::testing
