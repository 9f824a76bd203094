// Reading a large page through the desktop layer, against the same walk through pyatspi. The page
// of 2,000 elements is shown by Chromium, served from the loopback address; every element's role,
// states, extents and text are read. The desktop layer walks the tree a level at a time, sending
// each level's questions together; pyatspi asks them one by one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "benchmarks/support/measures.hpp"
#include "benchmarks/support/yardstick_tools.hpp"
#include "support/desktop/desktop_session.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/desktop/loopback_page_server.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Element;

// Each paragraph is five elements in Chromium: the paragraph, its link, and three static texts.
constexpr int paragraphs = 400;
constexpr const char* title = "Desktop walk";
constexpr int childPage = 64;
constexpr int yardstickWalks = 5;

std::string largePage() {
  std::string page =
      std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title + "</title></head><body>";
  for (int index = 0; index < paragraphs; ++index) {
    const auto number = std::to_string(index);
    page += "<p>Paragraph " + number + " has <a href=\"#" + number + "\">link " + number + "</a> and more words.</p>";
  }
  return page + "</body></html>";
}

// Every element below `root`: role, states and extents, text, and children, a level at a time.
int walkByLevels(desktop::Desktop& desktop, const Element& root) {
  int elements = 0;
  std::vector<Element> level{root};
  while (!level.empty()) {
    benchmark::DoNotOptimize(desktop.inspect(level));
    benchmark::DoNotOptimize(desktop.strings(level, desktop::StringAttribute::value));
    elements += static_cast<int>(level.size());
    std::vector<Element> next;
    const auto pages = desktop.children(level, 0, childPage);
    for (std::size_t index = 0; index < level.size(); ++index) {
      if (!pages[index]) continue;
      next.insert(next.end(), pages[index]->begin(), pages[index]->end());
      // Long lists go on in further pages.
      for (int offset = childPage; static_cast<int>(pages[index]->size()) == childPage; offset += childPage) {
        const auto more = desktop.children(level[index], offset, childPage);
        if (!more || more->empty()) break;
        next.insert(next.end(), more->begin(), more->end());
        if (static_cast<int>(more->size()) < childPage) break;
      }
    }
    level = std::move(next);
  }
  return elements;
}

// Chromium showing the large page.
class LargePage {
 public:
  LargePage() : server_(largePage()) {
    application_ = std::make_unique<LaunchedApplication>(
        std::vector<std::string>{"chromium", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                                 "--password-store=basic", "--user-data-dir=" + (folder_ / "profile").string(),
                                 "--window-size=1000,800", "--proxy-server=127.0.0.1:9",
                                 "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                                 "--disable-background-networking", "--disable-component-update", server_.url()},
        folder_ / "chromium.log");
    waitUntil([&] {
      root_ = desktop_.application(application_->pid());
      if (!root_) return false;
      const auto window = desktop_.focusedWindow(*root_);
      if (!window) return false;
      for (const auto& walked : walkTree(desktop_, *window)) {
        if (walked.info.role == desktop::Role::webArea && walked.title == title) page_ = walked.element;
      }
      return page_ && walkByLevels(desktop_, *page_) > paragraphs * 5;
    });
  }

  desktop::AtspiDesktop& desktop() { return desktop_; }
  const std::optional<Element>& root() const { return root_; }
  const std::optional<Element>& page() const { return page_; }
  pid_t pid() const { return application_->pid(); }

 private:
  TemporaryFolder folder_{"walk"};
  desktop::AtspiDesktop desktop_;
  LoopbackPageServer server_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<Element> root_;
  std::optional<Element> page_;
};

// One walk by a desktop that has read nothing yet.
double coldWalkSeconds(const Element& pageElement) {
  desktop::AtspiDesktop fresh;
  return bench::secondsOf([&] { walkByLevels(fresh, pageElement); });
}

void walkThePage(benchmark::State& state, LargePage* page, bench::PyatspiWalks yardstick) {
  const double cold = coldWalkSeconds(*page->page());
  int elements = 0;
  double seconds = 0;
  for (auto _ : state) {
    seconds += bench::secondsOf([&] { elements = walkByLevels(page->desktop(), *page->page()); });
  }
  const double perWalk = seconds / static_cast<double>(state.iterations());
  state.counters["elements"] = elements;
  state.counters["first_ms"] = cold * 1000;
  state.counters["pyatspi_elements"] = yardstick.elements;
  state.counters["pyatspi_first_ms"] = yardstick.firstSeconds * 1000;
  state.counters["pyatspi_ms"] = yardstick.medianSeconds * 1000;
  bench::reportRatio(state, yardstick.medianSeconds / perWalk, 2, 1);
}

// Chromium cannot be asked for its focused element, so the desktop searches the active window.
void findTheFocus(benchmark::State& state, LargePage* page) {
  for (auto _ : state) benchmark::DoNotOptimize(page->desktop().focusedElement(*page->root()));
}

}  // namespace
}  // namespace tessaryn::testing

int main(int argc, char** argv) {
  using namespace tessaryn::testing;
  enterDesktopSession(argc, argv);
  LargePage page;
  if (!page.page()) {
    std::fprintf(stderr, "Chromium did not show the page.\n");
    return 1;
  }
  const auto yardstick = tessaryn::bench::measurePyatspiWalks(page.pid(), title, yardstickWalks);
  if (!yardstick) {
    std::fprintf(stderr, "The pyatspi walk did not run.\n");
    return 1;
  }
  benchmark::RegisterBenchmark("DesktopWalk/Chromium2000", walkThePage, &page, *yardstick)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
  benchmark::RegisterBenchmark("FocusedElement/Chromium2000", findTheFocus, &page)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
