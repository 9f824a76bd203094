// "capture" of a window whose application answers more than a read could use: one text far larger
// than it claims, or many texts that are each of a size a read takes but together far more. The
// recorder's resident peak stays within the 64 MiB that a read may grow by, and what passes it, and
// the capture says that it was limited. A text that claimed 10 characters and answered 100 MiB took
// the recorder from 10 MiB to 210 MiB, and lost the rest of the window; 24 texts of 6 MiB took it to
// 160 MiB.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "capture_parent.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/present.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* title = "LargeAnswers";
constexpr const char* steadyText = "The release notes were filed and the next step was agreed.";
// What a read may grow the recorder's resident memory by.
constexpr double residentGrowthMiB = 64;
constexpr std::size_t mebibyte = std::size_t{1} << 20;

// Under AddressSanitizer the recorder's memory goes to the sanitizer's own allocator, whose shadow
// and quarantine are no measure of what the recorder holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool systemAllocator = false;
#else
constexpr bool systemAllocator = true;
#endif

// A figure of /proc/PID/status in MiB: "VmRSS" now, "VmHWM" at its peak.
double statusMiB(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
  }
  return 0;
}

struct LargeAnswers {
  const char* what;
  int texts;
  std::size_t textBytes;
  /// The characters each text claims to hold; nothing for its own count.
  std::optional<std::int32_t> claimed;
  /// What the recorder may grow by past the read's growth. The growth is looked at between
  /// answers, so answers that are read pass it by the one that took it past, held and decoded; an
  /// answer refused before it is read passes it by nothing.
  double overshootMiB;
  /// Whether the line of text beside them is captured: answers read until the read's memory is
  /// spent end the read before its walk reaches the line.
  bool keepsTheLine;
};

// A window of a line of text and `texts` labels that each answer `textBytes` for any range asked.
std::vector<BusPageNode> windowOf(const LargeAnswers& answers) {
  std::vector<BusPageNode> nodes;
  nodes.push_back({.role = ATSPI_ROLE_APPLICATION, .name = "Answers", .children = {1}});
  nodes.push_back(
      {.role = ATSPI_ROLE_FRAME, .name = "Answers", .active = true, .extents = {0, 0, 800, 600}, .children = {2}});
  nodes.push_back({.role = ATSPI_ROLE_LABEL, .text = steadyText, .extents = {10, 10, 700, 20}});
  for (int text = 0; text < answers.texts; ++text) {
    nodes[1].children.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({.role = ATSPI_ROLE_LABEL,
                     .text = std::string(answers.textBytes, static_cast<char>('a' + text % 26)),
                     .extents = {10, 40 + 20 * text, 700, 20},
                     .textAnswers = BusPageNode::TextAnswers::whole,
                     .characterCount = answers.claimed});
  }
  return nodes;
}

bool endsSample(const ActivityRecorderEvent& event) { return event.state != "ready" && event.state != "observation"; }

bool isLimited(const ActivityRecorderEvent& event) {
  return event.observation && event.observation->captureLimited == true;
}

bool holdsTheLine(const ActivityRecorderEvent& event) {
  return event.observation && event.observation->text.find(steadyText) != std::string::npos;
}

TEST(CaptureOfLargeAnswers, StaysWithinTheMemoryOfARead) {
  if (!systemAllocator) GTEST_SKIP() << "the sanitizer's allocator is no measure of the recorder's memory";
  const LargeAnswers cases[] = {
      {"a text that claims 10 characters and answers 100 MiB", 1, 100 * mebibyte, 10, 0, true},
      {"24 texts of 6 MiB", 24, 6 * mebibyte, std::nullopt, 2 * 6, false},
  };
  for (const auto& answers : cases) {
    SCOPED_TRACE(answers.what);
    FrontBusApplication application(windowOf(answers), title);
    ASSERT_TRUE(application.ready()) << "the application did not come to the front";
    // Capture runs, with the desktop's connections made, before the application may be read.
    Parent parent;
    parent.send(startAllowing("org.example.Nothing"));
    ASSERT_TRUE(parent.untilState("excluded"));
    const double atRest = statusMiB(parent.pid(), "VmRSS");
    parent.send(startAllowing(application.identifier()));
    ASSERT_TRUE(parent.untilState("ready"));
    const auto ended = parent.until(endsSample);
    ASSERT_TRUE(ended) << "the first read never ended";
    const double peak = statusMiB(parent.pid(), "VmHWM");
    std::cout << answers.what << ": the recorder rested at " << atRest << " MiB and peaked at " << peak << " MiB\n";
    EXPECT_LE(peak, atRest + residentGrowthMiB + answers.overshootMiB);
    EXPECT_TRUE(std::ranges::any_of(parent.seen(), isLimited)) << "the capture did not say it was limited";
    if (answers.keepsTheLine) {
      EXPECT_TRUE(std::ranges::any_of(parent.seen(), holdsTheLine)) << "the rest of the window was lost";
    }
    EXPECT_EQ(parent.finish(), 0);
  }
}

}  // namespace
}  // namespace tessaryn::testing
