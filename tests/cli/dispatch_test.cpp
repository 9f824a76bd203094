// The subcommand words, the usage line and the probes, run through the executable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder_executable.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn::testing {
namespace {

const std::string usage =
    "Usage: tessaryn-activity-recorder capture|summarize|compare-ocr|measure-visible-capture|ocr-status|"
    "model-status|request-access|request-screen-access|request-input-access|input-access-status\n";

struct Expected {
  std::vector<std::string> arguments;
  int status;
  std::string output;
  std::string error;
};

void expectRun(const Expected& expected, const std::optional<ProcessEnvironment>& environment = std::nullopt) {
  std::string shown;
  for (const auto& argument : expected.arguments) shown += "[" + argument + "]";
  SCOPED_TRACE(shown);
  const ChildProcessResult result = runRecorder(expected.arguments, "", environment);
  EXPECT_EQ(result.ending, ChildEnding::exited);
  EXPECT_EQ(result.termination.exitStatus, expected.status);
  EXPECT_EQ(result.output, expected.output);
  EXPECT_EQ(result.error, expected.error);
}

TEST(Dispatch, NamesTheSubcommandsOnlyByTheirWholeWord) {
  const Expected cases[] = {
      {{}, 2, "", usage},
      {{""}, 2, "", usage},
      {{"Capture"}, 2, "", usage},
      {{"summarize "}, 2, "", usage},
      {{"summ"}, 2, "", usage},
      {{"--help"}, 2, "", usage},
      {{"model-status", "capture", "summarize"}, 0, "{\"availability\":\"unavailable\"}\n", ""},
  };
  for (const auto& expected : cases) expectRun(expected);
}

TEST(Probes, AnswerWithoutADesktop) {
  const TemporaryFolder home("home");
  const auto bare = environmentWithoutDesktop(home.path());
  const Expected cases[] = {
      {{"input-access-status"}, 0, "{\"accessibility\":false,\"allowed\":false,\"screenRecording\":false}\n", ""},
      {{"request-access"}, 0, "{\"trusted\":false}\n", ""},
      {{"request-screen-access"}, 0, "{\"allowed\":false}\n", ""},
      {{"request-input-access"}, 0, "{\"allowed\":false}\n", ""},
      {{"model-status"}, 0, "{\"availability\":\"unavailable\"}\n", ""},
  };
  for (const auto& expected : cases) expectRun(expected, bare);
}

// The desktop session switches the accessibility bus on; screen images and input monitoring are
// never available in this build.
TEST(Probes, ReportAccessOnADesktop) {
  expectRun({{"input-access-status"}, 0, "{\"accessibility\":true,\"allowed\":false,\"screenRecording\":false}\n", ""});
  expectRun({{"request-access"}, 0, "{\"trusted\":true}\n", ""});
}

TEST(Answers, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
  ChildCommand command{.executable = "/bin/sh",
                       .arguments = {"-c", "\"$0\" model-status >/dev/full", recorderExecutable().string()},
                       .environment = {{"PATH", "/usr/bin:/bin"}},
                       .workingFolder = std::nullopt};
  const auto result = runChildProcess(command, {}, Deadline::after(120));
  EXPECT_EQ(result.termination.exitStatus, 1);
}

TEST(Measurement, AnswersOneArrayOfThreeMeasurements) {
  const auto result = runRecorder({"measure-visible-capture"});
  ASSERT_EQ(result.termination.exitStatus, 0) << result.error;
  ASSERT_FALSE(result.output.empty());
  EXPECT_EQ(result.output.find('\n'), result.output.size() - 1);
  const json::Value answer = json::parse(result.output);
  ASSERT_TRUE(answer.isArray());
  ASSERT_EQ(answer.asArray().size(), 3U);
  for (const json::Value& measurement : answer.asArray()) {
    EXPECT_TRUE(measurement.at("exactTextPreserved").asBool());
  }
}

}  // namespace
}  // namespace tessaryn::testing
