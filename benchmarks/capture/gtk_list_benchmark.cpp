// Reading a GTK list with the text reader: zenity's list of 10,000 rows and one of 20,000, each
// read while in front. Only the rows in view are read, but every row is a child of the list, so a
// read whose cost grew with the square of the rows would take four times as long for the longer
// list; one that grows with the rows takes twice as long.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "benchmarks/support/measures.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr int shorterRows = 10000;
constexpr int longerRows = 20000;
constexpr int readsPerList = 3;
constexpr const char* title = "Long list";

std::string rowName(int number) {
  char name[40];
  std::snprintf(name, sizeof(name), "Row %05d of the list", number);
  return name;
}

// The fastest of a few reads of a zenity list of `rows` rows, in seconds; absent when the list did
// not come to the front or a read did not see its first row.
std::optional<double> fastestRead(int rows) {
  TemporaryFolder folder("list");
  std::vector<std::string> arguments{"zenity",      "--list",       "--column=Name",
                                     "--width=500", "--height=400", std::string("--title=") + title};
  for (int number = 1; number <= rows; ++number) arguments.push_back(rowName(number));
  LaunchedApplication application(arguments, folder / "zenity.log");
  desktop::AtspiDesktop desktop;
  std::optional<desktop::FrontApplication> front;
  const bool shown = waitUntil([&] {
    front = desktop.frontApplication();
    if (!front || front->pid != application.pid() || !front->bundleIdentifier) return false;
    const auto root = desktop.application(front->pid);
    const auto window = root ? desktop.focusedWindow(*root) : std::nullopt;
    return window && desktop.string(*window, desktop::StringAttribute::title) == title;
  });
  if (!shown) return std::nullopt;
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {*front->bundleIdentifier};
  double fastest = 1e9;
  for (int read = 0; read < readsPerList; ++read) {
    ActivityReadResult result;
    fastest =
        std::min(fastest, bench::secondsOf([&] { result = ActivityTextReader::read(desktop, *front, preferences); }));
    if (!result.observation || result.observation->text.find(rowName(1)) == std::string::npos) return std::nullopt;
  }
  return fastest;
}

void readingLongLists(benchmark::State& state) {
  std::optional<double> shorter;
  std::optional<double> longer;
  for (auto _ : state) {
    shorter = fastestRead(shorterRows);
    longer = fastestRead(longerRows);
  }
  if (!shorter || !longer) {
    state.SkipWithError("zenity did not show a list that could be read.");
    return;
  }
  state.counters["rows10000_ms"] = *shorter * 1000;
  state.counters["rows20000_ms"] = *longer * 1000;
  // Twice the rows may take at most 2.3 times as long.
  bench::reportRatio(state, *longer / *shorter, 2.3, -1);
}
BENCHMARK(readingLongLists)->Name("TextReader/GtkList20000Over10000")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tessaryn::testing
