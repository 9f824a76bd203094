#include "tessaryn/capture/input_masks.hpp"

#include <gtest/gtest.h>

#include "capture/counting_desktop.hpp"
#include "capture/memory_windows.hpp"

namespace tessaryn {
namespace {

using desktop::Element;
using desktop::Rect;
using desktop::Role;
using testing::CountingDesktop;
using testing::MemoryApplication;
using testing::present;
using Failure = ActivityInputMaskFailure;

// A form with two fields, a password field, an editable section and a read-only text area in its
// main area, and a field in a toolbar above it.
struct Form : MemoryApplication {
  Form() {
    toolbar = desktop.add(window, {.role = Role::toolbar, .frame = Rect{0, 0, 1000, 60}});
    desktop.add(toolbar, {.role = Role::searchField, .editable = true, .frame = Rect{10, 10, 300, 40}});
    main = desktop.add(
        window, {.role = Role::group, .subrole = desktop::Subrole::landmarkMain, .frame = Rect{0, 60, 1000, 740}});
    label(main, testing::firstSentence, {10, 70, 900, 20});
    const Element row = desktop.add(main, {.role = Role::group, .frame = Rect{0, 100, 1000, 100}});
    desktop.add(row, {.role = Role::textField, .editable = true, .frame = Rect{10, 100, 300, 30}});
    desktop.add(row, {.role = Role::comboBox, .frame = Rect{400, 100, 300, 30}});
    desktop.add(main, {.role = Role::secureTextField, .protectedContent = true, .frame = Rect{10, 200, 300, 30}});
    const Element section = desktop.add(main, {.role = Role::group, .editable = true, .frame = Rect{0, 300, 1000, 90}});
    label(section, "typed words", {10, 300, 200, 20});
    desktop.add(main, {.role = Role::textArea, .valueSettable = false, .frame = Rect{0, 400, 1000, 100}});
    desktop.add(main, {.role = Role::textField, .hidden = true, .frame = Rect{10, 600, 300, 30}});
    context = present(read().window);
    context.contentBounds = Rect{0, 60, 1000, 740};
  }

  Element toolbar, main;
  ActivityWindowContext context;
};

TEST(ActivityInputMasks, CoverEveryFieldOfTheContentAreaWhole) {
  Form form;
  const auto result = ActivityTextReader::inputMasks(form.desktop, form.context);
  EXPECT_FALSE(result.failure);
  EXPECT_EQ(present(result.masks),
            (std::vector<Rect>{{10, 100, 300, 30}, {400, 100, 300, 30}, {10, 200, 300, 30}, {0, 300, 1000, 90}}));
  EXPECT_GT(result.visited, 8);
}

TEST(ActivityInputMasks, FailClosed) {
  struct Case {
    const char* what;
    std::function<void(Form&, CountingDesktop&)> change;
    Failure failure;
  };
  const Case cases[] = {
      {"window moved", [](Form& f, CountingDesktop&) { f.desktop.element(f.window).frame = Rect{5, 0, 1000, 800}; },
       Failure::windowChanged},
      {"content outside the window", [](Form& f, CountingDesktop&) { f.context.contentBounds = Rect{2000, 0, 10, 10}; },
       Failure::missingBounds},
      {"unreadable node", [](Form& f, CountingDesktop&) { f.desktop.element(f.main).unreadable = true; },
       Failure::unknownRole},
      {"field without a place",
       [](Form& f, CountingDesktop&) { f.desktop.add(f.main, {.role = Role::textField, .editable = true}); },
       Failure::missingBounds},
      {"children unreadable", [](Form& f, CountingDesktop&) { f.desktop.element(f.main).childrenUnreadable = true; },
       Failure::incompleteChildren},
      {"fewer children than counted",
       [](Form& f, CountingDesktop& counting) {
         counting.changeChildren = [main = f.main](const Element& parent, std::optional<std::vector<Element>> page) {
           if (parent == main && page && !page->empty()) page->pop_back();
           return page;
         };
       },
       Failure::incompleteChildren},
      {"window changed during the walk",
       [](Form& f, CountingDesktop& counting) {
         // Once the walk has looked at the main area, which the read before it looked at once.
         const int before = f.desktop.inspections(f.main);
         counting.afterCall = [&f, before](int) {
           if (f.desktop.inspections(f.main) > before) f.desktop.setFrontApplication(std::nullopt);
         };
       },
       Failure::windowChanged},
  };
  for (const auto& [what, change, failure] : cases) {
    Form form;
    CountingDesktop counting(form.desktop);
    change(form, counting);
    const auto result = ActivityTextReader::inputMasks(counting, form.context);
    EXPECT_EQ(result.failure, failure) << what;
    EXPECT_FALSE(result.masks) << what;
  }
}

TEST(ActivityInputMasks, KnowWhenAContainerHasMoreChildrenThanTheyTake) {
  Form form;
  const Element list = form.desktop.add(form.main, {.role = Role::list, .frame = Rect{0, 600, 1000, 100}});
  for (int index = 0; index < 5000; ++index) form.desktop.add(list, {.role = Role::staticText});
  const auto result = ActivityTextReader::inputMasks(form.desktop, form.context);
  EXPECT_EQ(result.failure, Failure::incompleteChildren);
}

TEST(ActivityInputMasks, KnowWhenAContainerListsFewerChildrenThanItCounts) {
  Form form;
  const Element list = form.desktop.add(form.main, {.role = Role::list, .frame = Rect{0, 600, 1000, 100}});
  form.desktop.add(list, {.role = Role::staticText, .frame = Rect{10, 610, 300, 30}});
  form.desktop.add(list, {.role = Role::secureTextField, .protectedContent = true, .frame = Rect{10, 650, 300, 30}});
  CountingDesktop counting(form.desktop);
  // The list counts two children and lists one: the one it leaves out may be the secret field.
  counting.changeChildren = [&](const Element& parent, std::optional<std::vector<Element>> page) {
    if (parent == list && page && page->size() > 1) page->pop_back();
    return page;
  };
  const auto result = ActivityTextReader::inputMasks(counting, form.context);
  EXPECT_EQ(result.failure, Failure::incompleteChildren);
  EXPECT_FALSE(result.masks);
}

TEST(ActivityInputMasks, TakeOnlyTheChildrenInViewWhereTheDesktopTellsThem) {
  // A list longer than the walk takes, of which the application places two rows in view, one of
  // them a secret field: the masks cover the field, and the rows out of view, which the image
  // does not show, do not leave the walk incomplete.
  Form form;
  const Element list = form.desktop.add(form.main, {.role = Role::list, .frame = Rect{0, 600, 1000, 100}});
  const Rect secret{10, 640, 300, 30};
  std::vector<Element> inView{form.desktop.add(list, {.role = Role::staticText, .frame = Rect{10, 610, 300, 30}}),
                              form.desktop.add(list, {.role = Role::secureTextField, .frame = secret})};
  for (int index = 0; index < 5000; ++index) form.desktop.add(list, {.role = Role::staticText});
  form.desktop.element(list).visibleChildren = inView;
  const auto result = ActivityTextReader::inputMasks(form.desktop, form.context);
  EXPECT_FALSE(result.failure);
  EXPECT_EQ(
      present(result.masks),
      (std::vector<Rect>{{10, 100, 300, 30}, {400, 100, 300, 30}, {10, 200, 300, 30}, {0, 300, 1000, 90}, secret}));
}

TEST(ActivityInputMasks, CoverAFieldAddedBetweenTheCountAndTheList) {
  Form form;
  CountingDesktop counting(form.desktop);
  const Rect added{10, 700, 300, 30};
  // The secret field appears after the main area's children were counted, as they are listed.
  counting.changeChildren = [&, done = false](const Element& parent, std::optional<std::vector<Element>> page) mutable {
    if (parent == form.main && page && !done) {
      done = true;
      page->push_back(
          form.desktop.add(form.main, {.role = Role::secureTextField, .protectedContent = true, .frame = added}));
    }
    return page;
  };
  const auto result = ActivityTextReader::inputMasks(counting, form.context);
  EXPECT_FALSE(result.failure);
  EXPECT_EQ(
      present(result.masks),
      (std::vector<Rect>{{10, 100, 300, 30}, {400, 100, 300, 30}, {10, 200, 300, 30}, {0, 300, 1000, 90}, added}));
}

TEST(ActivityInputMasks, StopAtTheirBudgets) {
  ActivityInputMaskCallbacks<int> callbacks;
  callbacks.inspect = [](int) {
    ActivityTextNodeInfo info;
    info.role = ActivityRole::group;
    return info;
  };
  callbacks.children = [](int node) { return ActivityTextChildren<int>{{node + 1, node + 2}, false}; };
  callbacks.hasBounds = [](int) { return true; };
  callbacks.isOutsideClip = [](int) { return false; };
  EXPECT_EQ(ActivityInputMaskCollector::collect(0, 10, callbacks, 5.0).failure, Failure::nodeBudget);
  double now = 0;
  callbacks.uptime = [&] { return now += 1; };
  const auto timed = ActivityInputMaskCollector::collect(0, 1000, callbacks, 5.0);
  EXPECT_EQ(timed.failure, Failure::timeBudget);
  EXPECT_LT(timed.visited, 5);
  callbacks.children = [](int) { return ActivityTextChildren<int>{}; };
  EXPECT_EQ(ActivityInputMaskCollector::collect(0, 10, callbacks, 5.0).failure, Failure::emptyTree);
}

}  // namespace
}  // namespace tessaryn
