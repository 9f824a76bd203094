// An application may hold a text of any size. The reader asks for no more of it than the evidence
// budget has left, so that what the application holds never swells the recorder, and it reports the
// highest its memory went, not the highest of its samples. A text longer than the reader takes of one
// is read in part, and the rest of it counted as omitted.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/counting_desktop.hpp"
#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "support/process_memory.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/os/resident_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using Gap = ActivityCaptureGap;

constexpr std::int64_t mebibyte = std::int64_t{1024} * 1024;
// The long label, which the evidence budget holds.
constexpr std::int64_t longBytes = std::int64_t{100} * 1024;
constexpr const char* identifier = "org.example.LargeLabel";
constexpr const char* shortText = "The label above the long ones reads plainly.";

enum Node { window, shortLabel, longLabel, hugeLabel };

// A text of `bytes` ASCII characters, of words and spaces.
std::string wordsOf(std::int64_t bytes) {
  const std::string word = "lorem ipsum dolor sit amet ";
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes));
  while (static_cast<std::int64_t>(text.size()) + static_cast<std::int64_t>(word.size()) <= bytes) text += word;
  text.append(static_cast<std::size_t>(bytes) - text.size(), 'x');
  return text;
}

// A window of three labels that claim to show whole: a short one, one of 100 KiB, which the evidence
// budget holds, and one of 50 MiB, which it does not.
std::vector<BusPageNode> windowOfLabels(std::string hugeText) {
  std::vector<BusPageNode> nodes(4);
  nodes[window] = {
      .role = ATSPI_ROLE_FRAME, .extents = {0, 0, 800, 600}, .children = {shortLabel, longLabel, hugeLabel}};
  nodes[shortLabel] = {.role = ATSPI_ROLE_LABEL, .text = shortText, .extents = {10, 10, 780, 20}};
  nodes[longLabel] = {.role = ATSPI_ROLE_LABEL, .text = wordsOf(longBytes), .extents = {10, 40, 780, 20}};
  nodes[hugeLabel] = {.role = ATSPI_ROLE_LABEL, .text = std::move(hugeText), .extents = {10, 70, 780, 20}};
  return nodes;
}

// The application in a process of its own, so that what it holds and sends counts in its memory,
// not in the reader's. Ends with the object.
class ApplicationProcess {
 public:
  explicit ApplicationProcess(const std::function<std::vector<BusPageNode>()>& nodes) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) serve(nodes, ends[1]);
    ::close(ends[1]);
    char byte = 0;
    while (::read(ends[0], &byte, 1) == 1 && byte != '\n') busName_ += byte;
    ::close(ends[0]);
  }
  ApplicationProcess(const ApplicationProcess&) = delete;
  ApplicationProcess& operator=(const ApplicationProcess&) = delete;
  ~ApplicationProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  int pid() const { return pid_; }
  /// Empty when the application could not be served.
  desktop::Element element(int index) const { return {busName_, "/page/" + std::to_string(index)}; }
  bool serves() const { return pid_ > 0 && !busName_.empty(); }

 private:
  // In the child: serves the tree, says where, and waits to be killed.
  [[noreturn]] static void serve(const std::function<std::vector<BusPageNode>()>& nodes, int out) {
    try {
      BusPageApplication application(nodes(), "GTK", 0);
      const std::string line = application.element(0).busName + "\n";
      if (::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        for (;;) ::pause();
      }
    } catch (...) {
      // The parent reads no bus name, and the test says so.
      ::_exit(1);
    }
    ::_exit(1);
  }

  int pid_ = -1;
  std::string busName_;
};

// The desktop, with the application's process in front and its window node as its window.
struct FrontDesktop {
  explicit FrontDesktop(const ApplicationProcess& application) : through(inner) {
    const int pid = application.pid();
    const desktop::Element window = application.element(Node::window);
    through.changeFront = [pid](const auto&) {
      return std::optional(desktop::FrontApplication{.bundleIdentifier = identifier, .name = "Labels", .pid = pid});
    };
    through.replaceApplication = [window, pid](int asked) {
      return asked == pid ? std::optional(window) : std::nullopt;
    };
    through.replaceWindow = [window](const desktop::Element&) { return std::optional(window); };
  }

  desktop::AtspiDesktop inner;
  CountingDesktop through;
};

ActivityPreferences allowingLabels() {
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {identifier};
  return preferences;
}

std::int64_t capturedBytes(const ActivityReadResult& result) {
  std::int64_t bytes = 0;
  if (!result.observation || !result.observation->textEvidence) return 0;
  for (const auto& block : result.observation->textEvidence->blocks)
    bytes += static_cast<std::int64_t>(block.text.size());
  return bytes;
}

// One read of the window of labels, in front, with the recorder's memory measured around it.
struct MeasuredRead {
  ActivityReadResult result;
  std::int64_t growth = 0;
  std::int64_t measuredPeak = 0;
  std::int64_t reportedPeak = 0;
};

MeasuredRead readLabels(const std::function<std::string()>& hugeText) {
  ApplicationProcess application([&hugeText] { return windowOfLabels(hugeText()); });
  if (!application.serves()) {
    ADD_FAILURE() << "the application could not serve its labels";
    return {};
  }
  FrontDesktop desktop(application);
  const auto front = present(desktop.through.frontApplication());
  MeasuredRead read;
  EXPECT_TRUE(restartResidentPeak());
  const std::int64_t before = present(residentMemoryBytes());
  read.result = ActivityTextReader::read(desktop.through, front, allowingLabels());
  read.measuredPeak = present(residentPeakBytes());
  read.growth = read.measuredPeak - before;
  const auto& diagnostics = present(present(read.result.metrics).scanDiagnostics);
  read.reportedPeak = present(diagnostics.residentBytesPeak);
  return read;
}

void expectTruePeak(const MeasuredRead& read) {
  EXPECT_LE(std::llabs(read.reportedPeak - read.measuredPeak), read.measuredPeak / 10)
      << "reported " << read.reportedPeak / mebibyte << " MiB, measured " << read.measuredPeak / mebibyte << " MiB";
}

std::int64_t shortBytes() { return static_cast<std::int64_t>(std::string(shortText).size()); }

// A label of 50 MiB that claims to show whole is never fetched: the read keeps the texts before it,
// counts the label as omitted, and grows the recorder by far less than its growth budget, whatever
// the label holds. The peak it reports is the highest its memory went during the read.
TEST(LargeLabel, PastTheEvidenceBudgetIsNeverFetched) {
  constexpr std::int64_t hugeBytes = 50 * mebibyte;
  const MeasuredRead read = readLabels([] { return wordsOf(hugeBytes); });
  EXPECT_LT(read.growth, 80 * mebibyte) << "the recorder grew by " << read.growth / mebibyte << " MiB";
  expectTruePeak(read);

  const auto& diagnostics = present(present(read.result.metrics).scanDiagnostics);
  EXPECT_EQ(std::ranges::count(diagnostics.reasons, Gap::evidenceMemorySafeguard), 1);
  EXPECT_GE(diagnostics.knownOmittedCharacters, hugeBytes);
  const auto& observation = present(read.result.observation);
  EXPECT_NE(observation.text.find(shortText), std::string::npos);
  // The label of 100 KiB is longer than what comes with a text's place, and is read whole.
  EXPECT_EQ(capturedBytes(read.result), shortBytes() + longBytes);
  EXPECT_EQ(observation.captureLimited, true);
}

// A label that the evidence budget holds is read whole, and the memory its answer takes for a moment
// is in the peak reported.
TEST(LargeLabel, WithinTheEvidenceBudgetIsReadWholeUnderTheTruePeak) {
  // The sanitizer's allocator keeps what was freed in quarantine, and grows the recorder past its
  // memory guard while the answers of the read come in, so its growth says nothing of ours.
  if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator outgrows the read's memory guard";
  constexpr std::int64_t hugeBytes = 3 * mebibyte;
  const MeasuredRead read = readLabels([] { return wordsOf(hugeBytes); });
  EXPECT_EQ(capturedBytes(read.result), shortBytes() + longBytes + hugeBytes);
  EXPECT_LT(read.growth, 80 * mebibyte) << "the recorder grew by " << read.growth / mebibyte << " MiB";
  expectTruePeak(read);
}

// A label of 6 Mi characters of three bytes each, 18 MiB, longer than any one message the desktop
// takes but within what a read may fetch: it is read in part. Its first characters, as many as the
// reader takes of one text, are captured, the rest are counted as omitted, and the read stays within
// its memory.
TEST(LargeLabel, OfMultibyteTextLongerThanAMessageIsReadInPart) {
  // As above: under the sanitizer's quarantine the read passes its memory guard and ends there.
  if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator outgrows the read's memory guard";
  constexpr std::int64_t characters = std::int64_t{6} << 20;
  // The most UTF-16 units the reader takes of one text.
  constexpr std::int64_t takenOfOne = std::int64_t{4} << 20;
  const std::string character = "\u8a9e";
  const MeasuredRead read = readLabels([&character] {
    std::string text;
    text.reserve(static_cast<std::size_t>(characters) * character.size());
    for (std::int64_t at = 0; at < characters; ++at) text += character;
    return text;
  });
  if (systemAllocator) {
    EXPECT_LT(read.growth, 80 * mebibyte) << "the recorder grew by " << read.growth / mebibyte << " MiB";
  }

  const auto& diagnostics = present(present(read.result.metrics).scanDiagnostics);
  EXPECT_EQ(diagnostics.knownOmittedCharacters, characters - takenOfOne);
  const auto& observation = present(read.result.observation);
  EXPECT_NE(observation.text.find(shortText), std::string::npos);
  const auto takenBytes = takenOfOne * static_cast<std::int64_t>(character.size());
  EXPECT_EQ(capturedBytes(read.result), shortBytes() + longBytes + takenBytes);
  EXPECT_EQ(observation.captureLimited, true);
}

}  // namespace
}  // namespace tessaryn::testing
