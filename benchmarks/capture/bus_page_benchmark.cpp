// Reading windows whose trees are large where little of them shows, served on the private desktop's
// accessibility bus by an application that answers the real protocol and costs what the real
// applications were seen to cost: a spreadsheet whose table manages its descendants and claims
// every cell of the sheet, making a cell only when a question names it; a browser page of
// thousands of paragraphs that Chromium takes seconds to list; a long preformatted text whose
// empty anchors Firefox never places; and a document viewer's long document, whose every page the
// viewer lays out when asked about it. A read costs what is on screen, so each is measured against
// the same window with little off screen.

#include <benchmark/benchmark.h>

#include <atspi/atspi-constants.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "benchmarks/support/measures.hpp"
#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/bus_page_desktop.hpp"
#include "support/desktop/viewer_document.hpp"
#include "support/text_pdf.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* object = "\xEF\xBF\xBC";
constexpr int readsPerWindow = 3;

enum Node { application, window, content, firstChild };

// The application and its active window, which holds node 2.
std::vector<BusPageNode> windowNodes(std::array<std::int32_t, 4> frame) {
  std::vector<BusPageNode> nodes(firstChild);
  nodes[application] = {.role = ATSPI_ROLE_APPLICATION, .children = {window}};
  nodes[window] = {.role = ATSPI_ROLE_FRAME, .extents = frame, .children = {content}, .states = {ATSPI_STATE_ACTIVE}};
  return nodes;
}

struct WindowRead {
  ActivityReadResult result;
  double seconds = 0;
  std::int64_t cellsMade = 0;
  std::int64_t calls = 0;
};

// One read of the application's window by a desktop that has read nothing yet.
WindowRead readOnce(BusPageApplication& served, const std::string& bundleIdentifier) {
  desktop::FrontApplication front{.bundleIdentifier = bundleIdentifier, .name = bundleIdentifier, .pid = getpid()};
  BusPageDesktop desktop(served, front);
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {*ActivityTextReader::policyIdentifier(bundleIdentifier)};
  WindowRead read;
  const auto cells = served.cellsMade();
  const auto calls = served.calls();
  read.seconds = bench::secondsOf([&] { read.result = ActivityTextReader::read(desktop, front, preferences); });
  read.cellsMade = served.cellsMade() - cells;
  read.calls = served.calls() - calls;
  return read;
}

// The fastest of a few reads, with what the first of them asked.
WindowRead fastestRead(BusPageApplication& served, const std::string& bundleIdentifier) {
  WindowRead fastest = readOnce(served, bundleIdentifier);
  for (int read = 1; read < readsPerWindow; ++read) {
    auto next = readOnce(served, bundleIdentifier);
    if (next.seconds < fastest.seconds) {
      next.cellsMade = fastest.cellsMade;
      next.calls = fastest.calls;
      fastest = std::move(next);
    }
  }
  return fastest;
}

bool captured(const WindowRead& read, const std::string& text) {
  return read.result.observation && read.result.observation->text.find(text) != std::string::npos;
}

// The ratio of a read that missed what shows: it has not met its target, however fast it was.
constexpr double missedRatio = 1000;

// Reports the large window's read against the small one's; `shown` is a text the large window
// shows, which its read must hold.
void reportReads(benchmark::State& state, const WindowRead& large, const WindowRead& small, const std::string& shown,
                 double target) {
  const bool holdsShown = captured(large, shown);
  state.counters["large_ms"] = large.seconds * 1000;
  state.counters["small_ms"] = small.seconds * 1000;
  state.counters["large_calls"] = static_cast<double>(large.calls);
  state.counters["small_calls"] = static_cast<double>(small.calls);
  state.counters["large_reason"] = static_cast<double>(large.result.reason);
  state.counters["small_reason"] = static_cast<double>(small.result.reason);
  state.counters["captured"] = holdsShown ? 1 : 0;
  bench::reportRatio(state, holdsShown ? large.seconds / small.seconds : missedRatio, target, -1);
}

// --- A spreadsheet ---

constexpr std::int32_t sheetRows = 1048576;
constexpr std::int32_t sheetColumns = 16384;
constexpr std::int32_t rowsInView = 30;
constexpr std::int32_t columnsInView = 12;
constexpr std::int32_t smallTableRows = 100;
// A read may ask for the cells on screen (360 here) and a few more, never for the sheet.
constexpr double mostCellsAsked = 500;

std::vector<BusPageNode> managedSheet() {
  auto nodes = windowNodes({0, 0, 1000, 700});
  nodes[content] = {.role = ATSPI_ROLE_TABLE,
                    .extents = {0, 40, columnsInView * 80, rowsInView * 20},
                    .states = {ATSPI_STATE_MANAGES_DESCENDANTS, ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED},
                    .grid = BusPageNode::Grid{.rows = sheetRows,
                                              .columns = sheetColumns,
                                              .rowsInView = rowsInView,
                                              .columnsInView = columnsInView,
                                              .filledRows = smallTableRows,
                                              .walkSeconds = 2}};
  return nodes;
}

// The same window with a table of 100 rows whose cells are all its children.
std::vector<BusPageNode> smallSheet() {
  auto nodes = windowNodes({0, 0, 1000, 700});
  nodes[content] = {.role = ATSPI_ROLE_TABLE,
                    .extents = {0, 40, columnsInView * 80, rowsInView * 20},
                    .table = BusPageNode::Table{.rows = smallTableRows, .columns = columnsInView},
                    .states = {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED}};
  for (int row = 0; row < smallTableRows; ++row) {
    for (int column = 0; column < columnsInView; ++column) {
      nodes[content].children.push_back(static_cast<int>(nodes.size()));
      nodes.push_back({.role = ATSPI_ROLE_TABLE_CELL,
                       .text = "r" + std::to_string(row) + " c" + std::to_string(column),
                       .extents = {column * 80, 40 + row * 20, 80, 20},
                       .showing = row < rowsInView});
    }
  }
  return nodes;
}

struct SheetReads {
  WindowRead managed;
  WindowRead small;
};

const SheetReads& sheetReads() {
  static const SheetReads reads = [] {
    BusPageApplication managed(managedSheet(), "VCL", 0);
    BusPageApplication small(smallSheet(), "VCL", 0);
    return SheetReads{fastestRead(managed, "libreoffice-calc"), fastestRead(small, "libreoffice-calc")};
  }();
  return reads;
}

void readingAManagedTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sheetReads());
  const auto& reads = sheetReads();
  state.counters["cells_made"] = static_cast<double>(reads.managed.cellsMade);
  reportReads(state, reads.managed, reads.small, "r0 c0", 2);
}
BENCHMARK(readingAManagedTable)->Name("TextReader/ManagedTable")->Unit(benchmark::kMillisecond)->Iterations(1);

void cellsAskedOfAManagedTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sheetReads());
  bench::reportRatio(state, static_cast<double>(sheetReads().managed.cellsMade), mostCellsAsked, -1);
}
BENCHMARK(cellsAskedOfAManagedTable)
    ->Name("TextReader/ManagedTableCellsMade")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- A page of paragraphs in Chromium ---

constexpr std::int32_t paragraphPitch = 36;
constexpr std::array<std::int32_t, 4> chromiumDocument{14, 153, 992, 653};

// Chromium listed 1,000 children in 34 ms and 9,000 in 1.55-1.92 s.
double chromiumListingSeconds(int children) { return 0.034 * std::pow(children / 1000.0, 1.8); }

std::vector<BusPageNode> flatPage(int paragraphs) {
  auto nodes = windowNodes({0, 0, 1000, 800});
  nodes[content] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                    .attributes = {{"tag", "#document"}},
                    .extents = chromiumDocument,
                    .states = {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED},
                    .listingSeconds = chromiumListingSeconds(paragraphs)};
  const std::int32_t bottom = chromiumDocument[1] + chromiumDocument[3];
  for (int index = 0; index < paragraphs; ++index) {
    const std::int32_t top = chromiumDocument[1] + 8 + index * paragraphPitch;
    nodes[content].text += object;
    nodes[content].children.push_back(static_cast<int>(nodes.size()));
    // Paragraphs scrolled away keep their true places and lose SHOWING.
    nodes.push_back({.role = ATSPI_ROLE_PARAGRAPH,
                     .text = "paragraph " + std::to_string(index),
                     .attributes = {{"tag", "p"}},
                     .extents = {22, top, 976, 19},
                     .showing = top + 19 > chromiumDocument[1] && top < bottom});
  }
  return nodes;
}

void readingAFlatPage(benchmark::State& state) {
  WindowRead large;
  WindowRead small;
  for (auto _ : state) {
    BusPageApplication longPage(flatPage(9000), "Chromium", 0);
    BusPageApplication shortPage(flatPage(1000), "Chromium", 0);
    large = fastestRead(longPage, "chromium");
    small = fastestRead(shortPage, "chromium");
  }
  reportReads(state, large, small, "paragraph 17", 1.5);
}
BENCHMARK(readingAFlatPage)->Name("TextReader/ChromiumFlat9000Over1000")->Unit(benchmark::kMillisecond)->Iterations(1);

// --- A page of nested blocks that Chromium lays out flat ---

constexpr int piecesPerBlock = 99;
constexpr int piecesPerLine = 10;
constexpr std::int32_t pieceWidth = 90;
constexpr std::int32_t linePitch = 19;

// `levels` blocks, each inside the one before, of 99 spans each, as Chromium gives them: every span
// and every space between them a static child of the document, whose text repeats them, and the
// white space before each nested block placed over the whole of that block.
std::vector<BusPageNode> nestedBlocksPage(int levels) {
  auto nodes = windowNodes({0, 0, 1000, 800});
  nodes[content] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                    .attributes = {{"tag", "#document"}},
                    .extents = chromiumDocument,
                    .states = {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED},
                    .listingSeconds = chromiumListingSeconds(levels * piecesPerBlock * 2)};
  const std::int32_t bottom = chromiumDocument[1] + chromiumDocument[3];
  const int lines = levels * (piecesPerBlock / piecesPerLine + 1);
  int line = 0;
  const auto addStatic = [&](std::string text, std::array<std::int32_t, 4> extents) {
    nodes[content].text += text;
    nodes[content].children.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({.role = ATSPI_ROLE_STATIC,
                     .text = std::move(text),
                     .extents = extents,
                     .showing = extents[1] + extents[3] > chromiumDocument[1] && extents[1] < bottom});
  };
  for (int level = 0; level < levels; ++level) {
    if (level > 0) {
      const std::int32_t blockTop = chromiumDocument[1] + 8 + line * linePitch;
      addStatic(" ", {22, blockTop, 961, (lines - line) * linePitch});
      ++line;
    }
    for (int piece = 0; piece < piecesPerBlock; ++piece) {
      const std::int32_t top = chromiumDocument[1] + 8 + line * linePitch;
      const std::int32_t left = 22 + (piece % piecesPerLine) * pieceWidth;
      addStatic("L" + std::to_string(level) + "i" + std::to_string(piece), {left, top, pieceWidth - 8, linePitch});
      addStatic(" ", {left + pieceWidth - 8, top, 6, linePitch});
      if (piece % piecesPerLine == piecesPerLine - 1) ++line;
    }
  }
  return nodes;
}

void readingANestedBlocksPage(benchmark::State& state) {
  WindowRead large;
  WindowRead small;
  for (auto _ : state) {
    BusPageApplication deepPage(nestedBlocksPage(100), "Chromium", 0);
    BusPageApplication shallowPage(nestedBlocksPage(10), "Chromium", 0);
    large = fastestRead(deepPage, "chromium");
    small = fastestRead(shallowPage, "chromium");
  }
  reportReads(state, large, small, "L0i17", 1.5);
}
BENCHMARK(readingANestedBlocksPage)
    ->Name("TextReader/ChromiumDeep10000Over1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- A long preformatted text in Firefox ---

constexpr int preLines = 2300;
constexpr std::int32_t preLineHeight = 15;
constexpr std::array<std::int32_t, 4> firefoxDocument{0, 155, 1280, 869};
constexpr std::array<std::int32_t, 4> preFrame{8, 167, 1264, preLines* preLineHeight};

// Every third line but the first of each three links to a topic; every twelfth starts with an
// empty anchor, as help-file converters write them: 1,533 links and 192 anchors.
bool linksOn(int line) { return line % 3 != 0; }
bool anchorOn(int line) { return line % 12 == 0; }

std::vector<BusPageNode> preformattedPage(bool anchors) {
  auto nodes = windowNodes({0, 0, 1280, 1024});
  nodes[content] = {.role = ATSPI_ROLE_DOCUMENT_WEB,
                    .text = object,
                    .attributes = {{"tag", "body"}},
                    .extents = firefoxDocument,
                    .children = {firstChild},
                    .states = {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED}};
  nodes.push_back(
      {.role = ATSPI_ROLE_SECTION, .attributes = {{"tag", "pre"}}, .extents = preFrame, .lineHeight = preLineHeight});
  const std::int32_t bottom = firefoxDocument[1] + firefoxDocument[3];
  for (int line = 0; line < preLines; ++line) {
    const std::int32_t top = preFrame[1] + line * preLineHeight;
    std::string text;
    if (anchors && anchorOn(line)) {
      nodes[firstChild].children.push_back(static_cast<int>(nodes.size()));
      // Firefox gives an empty anchor no place, no text and no SHOWING, and never settles it.
      nodes.push_back({.role = ATSPI_ROLE_STATIC,
                       .attributes = {{"tag", "a"}, {"display", "inline"}},
                       .neverPlaced = true,
                       .showing = false});
      text += object;
    }
    text += "line " + std::to_string(line) + " see ";
    if (linksOn(line)) {
      const auto column = static_cast<std::int32_t>(codePointCount(text));
      const std::string topic = "topic" + std::to_string(line);
      nodes[firstChild].children.push_back(static_cast<int>(nodes.size()));
      nodes.push_back(
          {.role = ATSPI_ROLE_LINK,
           .text = topic,
           .attributes = {{"tag", "a"}},
           .extents = {preFrame[0] + column * 10, top, static_cast<std::int32_t>(topic.size()) * 10, preLineHeight},
           .showing = top + preLineHeight > firefoxDocument[1] && top < bottom,
           .states = {ATSPI_STATE_FOCUSABLE}});
      text += object;
    }
    nodes[firstChild].text += text + " and more\n";
  }
  return nodes;
}

void readingAPreformattedText(benchmark::State& state) {
  WindowRead large;
  WindowRead small;
  for (auto _ : state) {
    BusPageApplication withAnchors(preformattedPage(true), "Gecko", 0);
    BusPageApplication withoutAnchors(preformattedPage(false), "Gecko", 0);
    large = fastestRead(withAnchors, "firefox-esr");
    small = fastestRead(withoutAnchors, "firefox-esr");
  }
  reportReads(state, large, small, "line 1 see", 1.3);
}
BENCHMARK(readingAPreformattedText)->Name("TextReader/FirefoxPreAnchors")->Unit(benchmark::kMillisecond)->Iterations(1);

// --- A long document in a document viewer ---

// What laying out a page of text costs the viewer, each time for a page out of view.
constexpr double pageLayoutSeconds = 0.01;

void readingALongDocument(benchmark::State& state) {
  WindowRead large;
  WindowRead small;
  for (auto _ : state) {
    const ViewerDocument longDocument(200, 40, pageLayoutSeconds);
    const ViewerDocument shortDocument(2, 1, pageLayoutSeconds);
    BusPageApplication longViewer(longDocument.nodes(), ViewerDocument::toolkit, 0);
    BusPageApplication shortViewer(shortDocument.nodes(), ViewerDocument::toolkit, 0);
    large = fastestRead(longViewer, "org.gnome.Evince");
    small = fastestRead(shortViewer, "org.gnome.Evince");
  }
  reportReads(state, large, small, textPdfLine(41, 1), 1.5);
}
BENCHMARK(readingALongDocument)
    ->Name("TextReader/DocumentViewer200Over2")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace tessaryn::testing
