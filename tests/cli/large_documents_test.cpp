// The recorder in front of large documents in real applications, as a user first meets them: a
// LibreOffice Calc sheet, whose table claims every cell of the sheet and makes each one when it is
// asked for, a Chromium page of thousands of paragraphs, and a long PDF in evince, which lays out a
// page's text only when asked about it. A read must come, and must leave the application as it
// found it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture_parent.hpp"
#include "support/desktop/browsers.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/desktop/loopback_page_server.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "support/text_pdf.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

// --- What an application costs ---

/// The processor time an application has used and the memory it holds.
struct ProcessUse {
  double cpuSeconds = 0;
  double residentMiB = 0;
};

std::optional<ProcessUse> useOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name may hold spaces; the fields after it are counted from its closing parenthesis.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> field{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
  // utime, stime and rss are fields 14, 15 and 24 of the line, 12, 13 and 22 after the name.
  if (field.size() < 22) return std::nullopt;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double pageMiB = static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  return ProcessUse{(std::stod(field[11]) + std::stod(field[12])) / ticks, std::stod(field[21]) * pageMiB};
}

/// Whether the process has ended, whether or not its parent has reaped it yet.
bool hasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto state = line.find_first_not_of(' ', line.rfind(')') + 1);
  return state == std::string::npos || line[state] == 'Z';
}

/// Waits until the application has used no processor time for two seconds, as once it has
/// finished opening its document.
bool waitUntilIdle(pid_t pid) {
  std::optional<double> before;
  return waitUntil([&] {
    const auto now = useOf(pid);
    if (!now) return false;
    const bool idle = before && now->cpuSeconds - *before < 0.05;
    before = now->cpuSeconds;
    if (!idle) sleep(2);
    return idle;
  });
}

// --- LibreOffice Calc ---

constexpr double recordedSeconds = 20;
constexpr double mostCpuSeconds = 2;
constexpr double mostGrowthMiB = 50;
constexpr int longSheetRows = 50000;

// A flat OpenDocument spreadsheet of `rows` rows of two cells each.
std::string sheetOf(int rows) {
  std::string sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Rows">
)";
  for (int row = 1; row <= rows; ++row) {
    const auto number = std::to_string(row);
    sheet += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Row ";
    sheet += number;
    sheet += "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"";
    sheet += number;
    sheet += "\"><text:p>";
    sheet += number;
    sheet += "</text:p></table:table-cell></table:table-row>\n";
  }
  return sheet + "</table:table></office:spreadsheet></office:body></office:document>\n";
}

/// The session's own desktop entry for Calc, for the life of the object, in place of the one the
/// package installs. The package's entry starts Calc through a launcher, which runs the office as
/// a program of another name; this one names the office itself, so that the desktop can tell the
/// window in front is Calc's.
class CalcEntry {
 public:
  CalcEntry() {
    std::filesystem::create_directories(path_.parent_path());
    writeFixtureFile(path_,
                     "[Desktop Entry]\nType=Application\nName=LibreOffice Calc\n"
                     "Exec=/usr/lib/libreoffice/program/soffice.bin --calc %U\n"
                     "StartupWMClass=libreoffice-calc\n");
  }
  ~CalcEntry() { std::filesystem::remove(path_); }

 private:
  std::filesystem::path path_ =
      std::filesystem::path(std::getenv("HOME")) / ".local/share/applications/libreoffice-calc.desktop";
};

/// Calc in front with a fresh profile, on a new sheet or on a document. Its launcher starts the
/// office itself, again after the profile is made, as a process of its own: the one that owns the
/// window, which is measured and ended with the object.
class CalcWindow {
 public:
  explicit CalcWindow(std::optional<std::string> sheet) {
    std::vector<std::string> command{"env",
                                     "SAL_USE_VCLPLUGIN=gtk3",
                                     "soffice",
                                     "-env:UserInstallation=file://" + (folder_ / "profile").string(),
                                     "--norestore",
                                     "--nologo",
                                     "--nofirststartwizard",
                                     "--calc"};
    std::string title = "Untitled 1 - LibreOffice Calc";
    if (sheet) {
      writeFixtureFile(folder_ / "rows.fods", *sheet);
      command.push_back((folder_ / "rows.fods").string());
      title = "rows.fods - LibreOffice Calc";
    }
    application_ = std::make_unique<LaunchedApplication>(command, folder_ / "calc.log");
    desktop::AtspiDesktop desktop;
    std::optional<desktop::FrontApplication> front;
    const bool shown = waitUntil([&] {
      front = desktop.frontApplication();
      return front && frontWindowTitle().value_or("").starts_with(title);
    });
    if (!shown || !front) return;
    office_ = front->pid;
    bundleIdentifier_ = front->bundleIdentifier.value_or("");
    identifiers_ = identifiersOf(*front);
    ready_ = waitUntilIdle(office_);
  }
  ~CalcWindow() {
    if (office_ <= 0) return;
    ::kill(office_, SIGTERM);
    waitUntil([&] { return hasEnded(office_); }, 30);
  }

  bool ready() const { return ready_; }
  pid_t pid() const { return office_; }
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }
  /// Its own and those of the suite's other entries, whose windows the same process makes.
  const std::vector<std::string>& identifiers() const { return identifiers_; }

 private:
  CalcEntry entry_;
  TemporaryFolder folder_{"calc"};
  std::unique_ptr<LaunchedApplication> application_;
  pid_t office_ = -1;
  bool ready_ = false;
  std::string bundleIdentifier_;
  std::vector<std::string> identifiers_;
};

// The events the recorder wrote, one line each and cut short, to tell what it did instead.
std::string eventsOf(const Parent& parent) {
  constexpr std::size_t shownBytes = 400;
  std::string lines;
  for (const auto& event : parent.seen()) lines += TessarynJSON::encode(event).substr(0, shownBytes) + "\n";
  return lines;
}

// An observation of a read of the window: one that says how it was read. The title-less
// observation of a window that was not found, or could not be read, says nothing of that.
bool isReadOf(const ActivityRecorderEvent& event, const std::string& bundleIdentifier) {
  return event.observation && event.observation->bundleID == bundleIdentifier && event.observation->captureMethod;
}

TEST(LargeDocuments, RecordingACalcSheetLeavesCalcAsItWas) {
  const struct {
    const char* name;
    std::optional<std::string> sheet;
  } cases[] = {{"an empty sheet", std::nullopt}, {"a sheet of 50,000 rows", sheetOf(longSheetRows)}};
  for (const auto& [name, sheet] : cases) {
    SCOPED_TRACE(name);
    CalcWindow calc(sheet);
    ASSERT_TRUE(calc.ready()) << "Calc did not come to the front";
    ASSERT_FALSE(calc.bundleIdentifier().empty());
    const auto before = present(useOf(calc.pid()));

    Parent parent;
    parent.send(startAllowing(calc.identifiers()));
    parent.until([](const ActivityRecorderEvent&) { return false; }, recordedSeconds);
    parent.send(stop);
    EXPECT_TRUE(parent.untilState("paused"));
    EXPECT_EQ(parent.finish(), 0);

    const auto after = present(useOf(calc.pid()));
    const auto observations = std::ranges::count_if(
        parent.seen(), [&](const auto& event) { return isReadOf(event, calc.bundleIdentifier()); });
    EXPECT_GE(observations, 1) << "no read of the sheet; the recorder wrote:\n" << eventsOf(parent);
    EXPECT_LT(after.cpuSeconds - before.cpuSeconds, mostCpuSeconds);
    EXPECT_LT(after.residentMiB - before.residentMiB, mostGrowthMiB);
    std::cout << name << ": Calc used " << after.cpuSeconds - before.cpuSeconds << " s of processor time and grew by "
              << after.residentMiB - before.residentMiB << " MiB in " << observations << " observations\n";
  }
}

// --- A page of thousands of paragraphs in Chromium ---

constexpr int flatParagraphs = 9000;
constexpr const char* flatTitle = "Flat page";
constexpr double chromiumRecordedSeconds = 30;

std::string flatPage() {
  std::string body;
  for (int index = 0; index < flatParagraphs; ++index) body += "<p>paragraph " + std::to_string(index) + "</p>";
  return pageTitledWhenReady(flatTitle, body);
}

bool reportsBrowserInterface(const ActivityRecorderEvent& event) {
  return event.diagnostic && event.diagnostic->reason == ActivityCaptureReason::browserInterface;
}

// The outcome of a read of the page: its text, or the browser's bars taken for where the focus is.
bool isPageRead(const ActivityRecorderEvent& event) {
  return (event.observation && !event.observation->text.empty()) || reportsBrowserInterface(event);
}

TEST(LargeDocuments, AChromiumPageOfNineThousandParagraphsIsCapturedFromTheFirstRead) {
  const TemporaryFolder folder("chromium");
  const LoopbackPageServer server(flatPage());
  LaunchedApplication chromium(chromiumCommand(folder, server.url()), folder / "chromium.log");
  desktop::AtspiDesktop desktop;
  ASSERT_TRUE(waitForFrontWindow(desktop, chromium.pid(), flatTitle)) << "Chromium did not show the page";

  Parent parent;
  const double start = monotonicSeconds();
  parent.send(startAllowing("org.chromium.Chromium"));
  const auto first = parent.until(isPageRead, chromiumRecordedSeconds);
  const double firstSeconds = monotonicSeconds() - start;
  ASSERT_TRUE(first) << "nothing came of the page; the recorder wrote:\n" << eventsOf(parent);
  const ActivityRecorderEvent& event = present(first);
  ASSERT_TRUE(event.observation) << "the page was taken for the browser's own bars";
  const std::string& text = present(event.observation).text;
  EXPECT_NE(text.find("paragraph 0"), std::string::npos);
  EXPECT_NE(text.find("paragraph 12"), std::string::npos);
  EXPECT_EQ(text.find("paragraph 400"), std::string::npos) << "a paragraph far below the window";
  std::cout << "the first capture of the page came after " << firstSeconds << " s\n";

  // The recorder goes on reading the page; it never takes it for the browser's bars.
  parent.until(reportsBrowserInterface, chromiumRecordedSeconds);
  EXPECT_TRUE(std::ranges::none_of(parent.seen(), reportsBrowserInterface));
  parent.send(stop);
  EXPECT_TRUE(parent.untilState("paused"));
  EXPECT_EQ(parent.finish(), 0);
}

// --- A long PDF in evince ---

constexpr int pdfLinesPerPage = 30;
constexpr double viewerFirstCaptureSeconds = 10;

// A read of the document: an observation of the viewer that carries text.
bool isTextOf(const ActivityRecorderEvent& event, const std::string& bundleIdentifier) {
  const auto& observation = event.observation;
  return isReadOf(event, bundleIdentifier) && observation && !observation->text.empty();
}

TEST(LargeDocuments, ALongPdfInEvinceIsReadByThePageInViewAndLeavesEvinceAsItWas) {
  const struct {
    const char* name;
    int pages;
    int shownPage;
  } cases[] = {{"a PDF of one page", 1, 1}, {"a PDF of 200 pages at page 40", 200, 40}};
  for (const auto& [name, pages, shownPage] : cases) {
    SCOPED_TRACE(name);
    const TemporaryFolder folder("viewer");
    writeFixtureFile(folder / "pages.pdf", textPdf(pages, pdfLinesPerPage));
    LaunchedApplication viewer({"evince", "--page-index=" + std::to_string(shownPage), (folder / "pages.pdf").string()},
                               folder / "evince.log");
    desktop::AtspiDesktop desktop;
    ASSERT_TRUE(waitForFrontWindow(desktop, viewer.pid(), "pages.pdf")) << "evince did not show the document";
    ASSERT_TRUE(waitUntilIdle(viewer.pid())) << "evince did not finish opening the document";
    const auto front = present(desktop.frontApplication());
    const std::string bundleIdentifier = present(front.bundleIdentifier);
    const auto before = present(useOf(viewer.pid()));

    Parent parent;
    const double start = monotonicSeconds();
    parent.send(startAllowing(identifiersOf(front)));
    const auto first =
        parent.until([&](const ActivityRecorderEvent& event) { return isTextOf(event, bundleIdentifier); },
                     viewerFirstCaptureSeconds);
    const double firstSeconds = monotonicSeconds() - start;
    parent.until([](const ActivityRecorderEvent&) { return false; }, recordedSeconds - firstSeconds);
    parent.send(stop);
    EXPECT_TRUE(parent.untilState("paused"));
    EXPECT_EQ(parent.finish(), 0);
    const auto after = present(useOf(viewer.pid()));

    ASSERT_TRUE(first) << "no text of the document; the recorder wrote:\n" << eventsOf(parent);
    const std::string& text = present(present(first).observation).text;
    EXPECT_NE(text.find(textPdfLine(shownPage, 1)), std::string::npos) << text;
    for (const int away : {shownPage - 2, shownPage + 2}) {
      if (away < 1 || away > pages) continue;
      EXPECT_EQ(text.find("Page " + std::to_string(away) + " line"), std::string::npos)
          << "a page out of view: " << text;
    }
    EXPECT_LT(after.cpuSeconds - before.cpuSeconds, mostCpuSeconds);
    std::cout << name << ": the first capture came after " << firstSeconds << " s; evince used "
              << after.cpuSeconds - before.cpuSeconds << " s of processor time in " << recordedSeconds << " s\n";
  }
}

}  // namespace
}  // namespace tessaryn::testing
