// "ocr-status" and "compare-ocr": what they answer, and how the parent's exit ends them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "recorder_executable.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/temporary_folder.hpp"

namespace tessaryn::testing {
namespace {

const std::string invalidRequest = "{\"error\":\"Invalid OCR comparison request.\"}\n";

TEST(OCRStatus, HasAccessibilityOnADesktopAndNothingElse) {
  const TemporaryFolder home("home");
  const auto onDesktop = runRecorder({"ocr-status"});
  EXPECT_EQ(onDesktop.termination.exitStatus, 0);
  EXPECT_EQ(onDesktop.output, "{\"accessibility\":true,\"screenRecording\":false,\"windowServerReady\":false}\n");
  const auto bare = runRecorder({"ocr-status"}, "", environmentWithoutDesktop(home.path()));
  EXPECT_EQ(bare.termination.exitStatus, 0);
  EXPECT_EQ(bare.output, "{\"accessibility\":false,\"screenRecording\":false,\"windowServerReady\":false}\n");
}

TEST(OCRComparison, AnswersUnavailableForAValidRequestAndRefusesAnInvalidOne) {
  const std::string id = "0F7C2A56-1B7D-4E3A-9C1E-2D5B8A6F4C31";
  const auto valid = runRecorder({"compare-ocr"}, "{\"id\":\"" + id + "\",\"preferences\":{}}\n");
  EXPECT_EQ(valid.termination.exitStatus, 0);
  EXPECT_EQ(valid.output, "{\"failure\":\"unavailable\",\"id\":\"" + id + "\"}\n");

  const struct {
    const char* name;
    std::string input;
  } invalid[] = {
      {"no line", ""},
      {"no preferences", "{\"id\":\"" + id + "\"}\n"},
      {"not JSON", "compare\n"},
      {"no final newline", "{\"id\":\"" + id + "\",\"preferences\":{}}"},
      {"too long", std::string(65537, ' ') + "\n"},
  };
  for (const auto& request : invalid) {
    SCOPED_TRACE(request.name);
    const auto result = runRecorder({"compare-ocr"}, request.input);
    EXPECT_EQ(result.termination.exitStatus, 1);
    EXPECT_EQ(result.output, invalidRequest);
  }
}

// Starts "compare-ocr" as the grandchild of this process, with a request that never comes, lets
// its parent end once the recorder watches it, and answers the recorder's exit status and what it
// wrote. This process reaps the orphan as its subreaper.
struct Ending {
  int status = -1;
  std::string output;
};

// Whether the process holds a process descriptor, as a watch of its parent does.
bool watchesAProcess(pid_t process) {
  const std::filesystem::path folder = "/proc/" + std::to_string(process) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:[pidfd]") return true;
  }
  return false;
}

Ending endingAfterParentExits() {
  const std::string executable = recorderExecutable().string();
  int request[2];
  int answer[2];
  int pidPipe[2];
  int release[2];
  EXPECT_EQ(::pipe(release), 0);
  EXPECT_EQ(::pipe(request), 0);
  EXPECT_EQ(::pipe(answer), 0);
  EXPECT_EQ(::pipe(pidPipe), 0);
  EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t parent = ::fork();
  if (parent == 0) {
    const pid_t recorder = ::fork();
    if (recorder == 0) {
      ::dup2(request[0], STDIN_FILENO);
      ::dup2(answer[1], STDOUT_FILENO);
      ::execl(executable.c_str(), executable.c_str(), "compare-ocr", nullptr);
      ::_exit(127);
    }
    (void)!::write(pidPipe[1], &recorder, sizeof recorder);
    char byte = 0;
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(answer[1]);
  ::close(pidPipe[1]);
  pid_t recorder = -1;
  EXPECT_EQ(::read(pidPipe[0], &recorder, sizeof recorder), static_cast<ssize_t>(sizeof recorder));
  EXPECT_TRUE(waitUntil([&] { return watchesAProcess(recorder); }));
  (void)!::write(release[1], "x", 1);
  ::waitpid(parent, nullptr, 0);

  Ending ending;
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(recorder, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(recorder, SIGKILL);
      ::waitpid(recorder, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
  char bytes[256];
  ssize_t count = 0;
  while ((count = ::read(answer[0], bytes, sizeof bytes)) > 0) ending.output.append(bytes, count);
  for (int descriptor : {request[0], request[1], answer[0], pidPipe[0], release[0], release[1]}) ::close(descriptor);
  return ending;
}

TEST(OCRComparison, EndsWithStatusZeroAndNoAnswerWhenTheParentExits) {
  const Ending ending = endingAfterParentExits();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.output, "");
}

}  // namespace
}  // namespace tessaryn::testing
