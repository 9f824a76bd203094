// Reading a large page with the text reader, against a walk through pyatspi that reads the role,
// states, extents and text of every element of the same page. The page of 2,000 elements is the
// one the desktop layer is measured on, laid out in narrow columns so that all of it is on screen
// and the reader, which reads only what shows, reads every element too. Chromium shows it, served
// from the loopback address.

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

// Each paragraph is five elements in Chromium: the paragraph, its link, and three static texts.
constexpr int paragraphs = 400;
constexpr const char* title = "Desktop walk";
constexpr int yardstickWalks = 5;

std::string lastParagraphText() { return "Paragraph " + std::to_string(paragraphs - 1) + " has "; }

std::string largePage() {
  std::string page = std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title +
                     "</title><style>body{margin:0;font:6px/7px sans-serif;columns:9;column-gap:4px}"
                     "p{margin:0}</style></head><body>";
  for (int index = 0; index < paragraphs; ++index) {
    const auto number = std::to_string(index);
    page += "<p>Paragraph " + number + " has <a href=\"#" + number + "\">link " + number + "</a> and more words.</p>";
  }
  return page + "</body></html>";
}

bool readsWholePage(const ActivityReadResult& result) {
  if (!result.observation || !result.observation->textEvidence) return false;
  const auto& blocks = result.observation->textEvidence->blocks;
  return std::any_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.text == lastParagraphText(); });
}

class LargePage {
 public:
  LargePage() : server_(largePage()) {
    auto command = chromiumCommand(folder_, server_.url());
    // The whole screen, so that the columns fit.
    std::replace(command.begin(), command.end(), std::string("--window-size=1000,800"),
                 std::string("--window-size=1280,1024"));
    application_ = std::make_unique<LaunchedApplication>(command, folder_ / "chromium.log");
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
  desktop::AtspiDesktop& desktop() { return desktop_; }
  pid_t pid() const { return application_->pid(); }

 private:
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
  state.counters["whole_page"] = readsWholePage(result) ? 1 : 0;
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

// The page and the yardstick are set up once, on the first run, inside the desktop session.
void readingALargePage(benchmark::State& state) {
  static LargePage page;
  if (!page.ready()) {
    state.SkipWithError("Chromium did not show the whole page.");
    return;
  }
  static const auto yardstick = bench::measurePyatspiWalks(page.pid(), title, yardstickWalks);
  if (!yardstick) {
    state.SkipWithError("The pyatspi walk did not run.");
    return;
  }
  readThePage(state, &page, *yardstick);
}
BENCHMARK(readingALargePage)->Name("TextReader/Chromium2000")->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace tessaryn::testing
