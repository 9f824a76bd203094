// Reading a large page with the text reader, against a walk through pyatspi that reads the role,
// states, extents and text of every element of the same page. Each browser shows a page of 2,000
// elements, served from the loopback address, laid out in narrow columns so that all of it is on
// screen and the reader, which reads only what shows, reads every element too. Chromium's is the
// page the desktop layer is measured on.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "benchmarks/support/measures.hpp"
#include "benchmarks/support/yardstick_tools.hpp"
#include "support/desktop/browsers.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/desktop/loopback_page_server.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "Desktop walk";
constexpr int yardstickWalks = 5;

// A page of paragraphs that each hold a link, and how a browser lays it out to show all of it.
// Chromium makes five elements of a paragraph (the paragraph, its link and three static texts),
// Firefox two (the paragraph and its link), so Firefox's page has more paragraphs, in smaller type.
struct PageOfParagraphs {
  const Browser& browser;
  int paragraphs;
  const char* style;

  std::string lastParagraphText() const { return "Paragraph " + std::to_string(paragraphs - 1) + " has "; }

  std::string html() const {
    std::string page = std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
                       "</title><style>" + style + "</style></head><body>";
    for (int index = 0; index < paragraphs; ++index) {
      const auto number = std::to_string(index);
      page += "<p>Paragraph " + number + " has <a href=\"#" + number + "\">link " + number + "</a> and more words.</p>";
    }
    return page + "</body></html>";
  }
};

const PageOfParagraphs chromiumPage{browsers[0], 400,
                                    "body{margin:0;font:6px/7px sans-serif;columns:9;column-gap:4px}p{margin:0}"};
const PageOfParagraphs firefoxPage{browsers[1], 1000,
                                   "body{margin:0;font:5px/6px sans-serif;columns:16;column-gap:2px}p{margin:0}"};

// A browser's command line with its window as large as the screen, so that the columns fit.
std::vector<std::string> onTheWholeScreen(std::vector<std::string> command) {
  const std::pair<const char*, const char*> sizes[] = {
      {"--window-size=1000,800", "--window-size=1280,1024"}, {"1000", "1280"}, {"800", "1024"}};
  for (const auto& [usual, whole] : sizes)
    std::replace(command.begin(), command.end(), std::string(usual), std::string(whole));
  return command;
}

class LargePage {
 public:
  explicit LargePage(const PageOfParagraphs& shown) : page_(shown), server_(shown.html()) {
    application_ = std::make_unique<LaunchedApplication>(
        onTheWholeScreen(shown.browser.command(folder_, server_.url())), folder_ / "browser.log");
    waitUntil([&] {
      front_ = desktop_.frontApplication();
      if (!front_ || front_->pid != application_->pid() || !front_->bundleIdentifier) return false;
      preferences_.allowedAppIDs = {*front_->bundleIdentifier};
      return readsWholePage(read(desktop_));
    });
  }

  ActivityReadResult read(desktop::Desktop& desktop) {
    return ActivityTextReader::read(desktop, *front_, preferences_);
  }
  bool ready() { return front_ && readsWholePage(read(desktop_)); }
  bool readsWholePage(const ActivityReadResult& result) const {
    if (!result.observation || !result.observation->textEvidence) return false;
    const auto& blocks = result.observation->textEvidence->blocks;
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const auto& block) { return block.text == page_.lastParagraphText(); });
  }
  desktop::AtspiDesktop& desktop() { return desktop_; }
  pid_t pid() const { return application_->pid(); }

 private:
  const PageOfParagraphs& page_;
  TemporaryFolder folder_{"reader"};
  desktop::AtspiDesktop desktop_;
  LoopbackPageServer server_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<desktop::FrontApplication> front_;
  ActivityPreferences preferences_;
};

void readThePage(benchmark::State& state, LargePage* page, bench::PyatspiWalks yardstick) {
  // A read by a desktop that has read nothing yet.
  desktop::AtspiDesktop fresh;
  const double cold = bench::secondsOf([&] { benchmark::DoNotOptimize(page->read(fresh)); });
  ActivityReadResult result;
  double seconds = 0;
  double fastest = 1e9;
  for (auto _ : state) {
    const double one = bench::secondsOf([&] { result = page->read(page->desktop()); });
    seconds += one;
    fastest = std::min(fastest, one);
  }
  const auto& diagnostics = result.observation ? result.observation->captureDiagnostics : std::nullopt;
  state.counters["visited"] = diagnostics ? static_cast<double>(diagnostics->visitedNodes) : 0;
  state.counters["blocks"] = result.observation && result.observation->textEvidence
                                 ? static_cast<double>(result.observation->textEvidence->blocks.size())
                                 : 0;
  state.counters["whole_page"] = page->readsWholePage(result) ? 1 : 0;
  state.counters["first_ms"] = cold * 1000;
  state.counters["fastest_ms"] = fastest * 1000;
  state.counters["mean_ms"] = seconds / static_cast<double>(state.iterations()) * 1000;
  state.counters["pyatspi_elements"] = yardstick.elements;
  state.counters["pyatspi_first_ms"] = yardstick.firstSeconds * 1000;
  state.counters["pyatspi_fastest_ms"] = yardstick.fastestSeconds * 1000;
  state.counters["pyatspi_median_ms"] = yardstick.medianSeconds * 1000;
  // The warm walks after the first are compared at their fastest, since other work on a shared
  // machine only ever adds time.
  bench::reportRatio(state, yardstick.fastestSeconds / fastest, 2, 1);
}

// The browser showing a page, with its yardstick.
struct ShownPage {
  const PageOfParagraphs* shown = nullptr;
  std::unique_ptr<LargePage> page;
  std::optional<bench::PyatspiWalks> yardstick;
};

// The page and the yardstick are set up once for a browser, on its first run, inside the desktop
// session; the browser is closed when the next one starts, so that one browser runs at a time.
ShownPage& showing(const PageOfParagraphs& shown) {
  static ShownPage current;
  if (current.shown == &shown) return current;
  current.page.reset();
  current.shown = &shown;
  current.page = std::make_unique<LargePage>(shown);
  current.yardstick =
      current.page->ready() ? bench::measurePyatspiWalks(current.page->pid(), title, yardstickWalks) : std::nullopt;
  return current;
}

void readingALargePage(benchmark::State& state, const PageOfParagraphs* shown) {
  auto& current = showing(*shown);
  if (!current.page->ready()) {
    state.SkipWithError((std::string(shown->browser.label) + " did not show the whole page.").c_str());
    return;
  }
  if (!current.yardstick) {
    state.SkipWithError("The pyatspi walk did not run.");
    return;
  }
  readThePage(state, current.page.get(), *current.yardstick);
}
BENCHMARK_CAPTURE(readingALargePage, chromium, &chromiumPage)
    ->Name("TextReader/Chromium2000")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(readingALargePage, firefox, &firefoxPage)
    ->Name("TextReader/Firefox2000")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace
}  // namespace tessaryn::testing
