// "capture" end to end: the executable, its command loop and its events, on the desktop of the
// test session with a zenity window in front.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture_parent.hpp"
#include "recorder_executable.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/activity/records/recorder_event.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* notesText = "Hello text window\nsecond line of the notes\n";
constexpr const char* zenityID = "Zenity";

// A zenity text window in front of the session's desktop, for the life of the object.
class NotesWindow {
 public:
  NotesWindow() {
    writeFixtureFile(folder_ / "notes.txt", notesText);
    application_ = std::make_unique<LaunchedApplication>(
        std::vector<std::string>{"zenity", "--text-info", "--filename=" + (folder_ / "notes.txt").string(),
                                 "--title=Notes", "--width=600", "--height=400"},
        folder_ / "zenity.log");
    desktop::AtspiDesktop desktop;
    const pid_t pid = application_->pid();
    ready_ = waitUntil([&] {
      const auto front = desktop.frontApplication();
      if (!front || front->pid != pid) return false;
      const auto root = desktop.application(pid);
      return root && desktop.focusedWindow(*root);
    });
  }
  ~NotesWindow() { resume(); }

  bool ready() const { return ready_; }
  void freeze() { ::kill(application_->pid(), SIGSTOP); }
  void resume() { ::kill(application_->pid(), SIGCONT); }
  void quit() { ::kill(application_->pid(), SIGKILL); }

 private:
  TemporaryFolder folder_{"notes"};
  std::unique_ptr<LaunchedApplication> application_;
  bool ready_ = false;
};

TEST(Capture, WithoutADesktopIsReadyAndAsksForPermission) {
  const TemporaryFolder home("home");
  Parent parent(environmentWithoutDesktop(home.path()));
  parent.send(startAllowing(zenityID));
  EXPECT_EQ(present(parent.next(patientSeconds)).state, "ready");
  EXPECT_EQ(present(parent.next(patientSeconds)).state, "permissionRequired");
  EXPECT_EQ(parent.finish(), 0);
}

TEST(Capture, EndsWithStatusOneForALineItCannotTake) {
  const TemporaryFolder home("home");
  const std::string lines[] = {
      "not json",
      R"({"wordsOnly":true})",
      R"({"action":5})",
      R"({"action":"start","preferences":{"captureText":"yes"}})",
      R"({"action":"heartbeat","captureInterval":"soon"})",
      std::string(65537, ' '),
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 60));
    Parent parent(environmentWithoutDesktop(home.path()));
    parent.send(heartbeat);
    parent.sendUnread(line);
    EXPECT_EQ(parent.finish(), 1);
  }
}

TEST(Capture, TakesACommandLineOfSixtyFourKibibytesAndNoMore) {
  constexpr std::size_t limit = 65536;
  // A key the command does not know is passed over, so it pads the line to any length.
  const auto padded = [](std::size_t length) {
    const std::string head = R"({"padding":")";
    const std::string tail = "\"," + heartbeat.substr(1);
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
  };
  const TemporaryFolder home("home");
  for (const auto& [length, status] : {std::pair{limit, 0}, std::pair{limit + 1, 1}}) {
    SCOPED_TRACE(length);
    Parent parent(environmentWithoutDesktop(home.path()));
    parent.sendUnread(padded(length));
    EXPECT_EQ(parent.finish(), status);
  }
}

TEST(Capture, EndsWithStatusOneForInputCutInsideALine) {
  const TemporaryFolder home("home");
  Parent parent(environmentWithoutDesktop(home.path()));
  parent.sendBytes(heartbeat);
  EXPECT_EQ(parent.finish(), 1);
}

class CaptureOfAWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(window_.ready()) << "zenity did not come to the front"; }
  NotesWindow window_;
};

TEST_F(CaptureOfAWindow, ObservesTheAllowedApplicationUntilTheParentFallsSilent) {
  Parent parent;
  parent.send(startAllowing(zenityID));
  const auto event = parent.until([](const ActivityRecorderEvent& seen) {
    return seen.observation && seen.observation->text.find("Hello text window") != std::string::npos;
  });
  ASSERT_TRUE(event) << "no observation of the notes";
  EXPECT_EQ(parent.seen().front().state, "ready");
  const ActivityObservation& observation = present(present(event).observation);
  EXPECT_EQ(observation.windowTitle, "Notes");
  EXPECT_EQ(observation.pipelineVersion, 2);

  // Without heartbeats the lease runs out after 15 s.
  const auto expired = parent.untilState("heartbeatExpired", patientSeconds, false);
  ASSERT_TRUE(expired);
  for (const auto& seen : parent.seen()) {
    if (seen.observation) {
      EXPECT_EQ(seen.observation->bundleID, zenityID);
    }
  }
  EXPECT_TRUE(parent.isRunning()) << "an expired lease stops capture, not the process";
  EXPECT_EQ(parent.finish(), 0);
}

TEST_F(CaptureOfAWindow, ReadsNothingOfAnApplicationThatIsNotAllowed) {
  Parent parent;
  parent.send(startAllowing("org.example.Other"));
  const auto excluded = parent.untilState("excluded");
  ASSERT_TRUE(excluded) << "states told: " << parent.statesSeen();
  const ActivityAppDiagnostic& diagnostic = present(present(excluded).diagnostic);
  EXPECT_EQ(diagnostic.bundleID, zenityID);
  EXPECT_EQ(diagnostic.reason, ActivityCaptureReason::notSelected);
  // A few ticks more bring no observation.
  parent.until([](const ActivityRecorderEvent& event) { return event.observation.has_value(); }, 7);
  for (const auto& event : parent.seen()) EXPECT_FALSE(event.observation);
  EXPECT_EQ(parent.finish(), 0);
}

// A stopped application answers nothing; the recorder must go on hearing its parent.
TEST_F(CaptureOfAWindow, AFrozenApplicationNeitherHangsNorEndsTheRecorder) {
  window_.freeze();
  Parent parent;
  parent.send(startAllowing(zenityID));
  ASSERT_TRUE(parent.untilState("ready"));
  // Let it try the frozen window for a while, with the lease kept alive.
  parent.until([](const ActivityRecorderEvent&) { return false; }, 20);
  parent.send(stop);
  EXPECT_TRUE(parent.untilState("paused")) << "the recorder no longer answers";
  EXPECT_TRUE(parent.isRunning());
  window_.resume();
  EXPECT_EQ(parent.finish(), 0);
}

TEST_F(CaptureOfAWindow, AnApplicationThatQuitsDuringASampleDoesNotEndTheRecorder) {
  Parent parent;
  parent.send(startAllowing(zenityID));
  ASSERT_TRUE(parent.untilState("ready"));
  // The first sample follows "ready" at once.
  window_.quit();
  parent.until([](const ActivityRecorderEvent&) { return false; }, 6);
  parent.send(stop);
  EXPECT_TRUE(parent.untilState("paused"));
  EXPECT_TRUE(parent.isRunning());
  EXPECT_EQ(parent.finish(), 0);
}

}  // namespace
}  // namespace tessaryn::testing
