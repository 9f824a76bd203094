#include "tessaryn/capture/helper_process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/describe.hpp>
#include <functional>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;
using Kind = ActivityHelperExitFailure::Kind;

struct Greeting {
  std::string text;
  bool operator==(const Greeting&) const = default;
};
BOOST_DESCRIBE_STRUCT(Greeting, (), (text))

// A stand-in helper: a shell script with the given body, run with only a minimal PATH.
class ScriptHelper {
 public:
  explicit ScriptHelper(const std::string& body) {
    testing::writeFixtureFile(folder_ / "helper", "#!/bin/sh\n" + body + "\n");
    ::chmod((folder_ / "helper").c_str(), 0700);
  }
  ActivityHelperProcess::Launch launch() const {
    return {.executable = folder_ / "helper", .environment = {{"PATH", "/usr/bin:/bin"}}};
  }

 private:
  TemporaryFolder folder_{"helper"};
};

Kind failureKind(const std::function<void()>& run) {
  try {
    run();
  } catch (const ActivityHelperExitFailure& failure) {
    return failure.kind();
  }
  ADD_FAILURE() << "the run did not fail";
  return Kind::couldNotStart;
}

TEST(ActivityHelperProcess, SendsTheRequestAndDecodesTheAnswer) {
  // The answer echoes the subcommand and the request line, so both are seen to arrive.
  const ScriptHelper helper(
      R"sh(read -r line; printf '{"text":"%s %s"}\n' "$1" "$(printf '%s' "$line" | tr -d '"{}')")sh");
  const auto answer =
      ActivityHelperProcess::run<Greeting>(helper.launch(), "summarize", Greeting{"hello"}, Deadline::after(60));
  EXPECT_EQ(answer.text, "summarize text:hello");
}

TEST(ActivityHelperProcess, NeedsStatusZeroAndOneDecodableLine) {
  struct Case {
    const char* body;
    Kind kind;
  };
  const Case cases[] = {
      {R"(echo '{"text":"fine"}'; exit 3)", Kind::exitStatus},
      {"exit 1", Kind::exitStatus},
      {R"(echo '{"other":1}')", Kind::unreadableAnswer},
      {R"(printf '{"text":"no newline"}')", Kind::unreadableAnswer},
      {R"(echo '{"text":"one"}'; echo '{"text":"two"}')", Kind::unreadableAnswer},
      {"true", Kind::unreadableAnswer},
      {R"(echo '{"error":"Invalid activity segment."}'; exit 1)", Kind::refusedRequest},
      {"kill -9 $$", Kind::signalled},
      {"head -c 70000 /dev/zero | tr '\\0' a; echo", Kind::answerTooLarge},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.body);
    const ScriptHelper helper(test.body);
    EXPECT_EQ(failureKind([&] {
                ActivityHelperProcess::run<Greeting>(helper.launch(), "summarize", Greeting{}, Deadline::after(60));
              }),
              test.kind);
  }
}

TEST(ActivityHelperProcess, PassesOnTheHelpersOwnFailure) {
  const ScriptHelper helper(R"(echo '{"failure":{"code":"busy"}}'; exit 1)");
  try {
    ActivityHelperProcess::run<Greeting>(helper.launch(), "summarize", Greeting{}, Deadline::after(60));
    FAIL() << "a failure answer was taken for an answer";
  } catch (const ActivityProcessingFailure& failure) {
    EXPECT_EQ(failure.code, ActivityProcessingFailure::Code::busy);
  }
}

TEST(ActivityHelperProcess, StopsAHelperThatMissesItsDeadline) {
  const ScriptHelper helper("exec sleep 60");
  const double start = monotonicSeconds();
  try {
    ActivityHelperProcess::run<Greeting>(helper.launch(), "model-status", Deadline::after(0.3));
    FAIL() << "a helper past its deadline answered";
  } catch (const ActivityProcessingFailure& failure) {
    EXPECT_EQ(failure.code, ActivityProcessingFailure::Code::timedOut);
  }
  EXPECT_LT(monotonicSeconds() - start, 30);
}

TEST(ActivityHelperProcess, StopsWhenAsked) {
  const ScriptHelper helper("exec sleep 60");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(
      ActivityHelperProcess::run<Greeting>(helper.launch(), "model-status", Deadline::after(60), stop.get_token()),
      Cancelled);
}

TEST(ActivityHelperProcess, GivesTheDiaryALargerAnswer) {
  const ScriptHelper helper(R"(printf '{"text":"'; head -c 100000 /dev/zero | tr '\0' a; printf '"}\n')");
  EXPECT_EQ(ActivityHelperProcess::run<Greeting>(helper.launch(), "summarize-diary", Greeting{}, Deadline::after(60))
                .text.size(),
            100000U);
  EXPECT_EQ(failureKind([&] {
              ActivityHelperProcess::run<Greeting>(helper.launch(), "summarize", Greeting{}, Deadline::after(60));
            }),
            Kind::answerTooLarge);
}

TEST(ActivityHelperProcess, ReportsAHelperThatCannotStart) {
  const TemporaryFolder folder("helper");
  const ActivityHelperProcess::Launch launch{.executable = folder / "missing", .environment = {}};
  EXPECT_EQ(failureKind([&] { ActivityHelperProcess::run<Greeting>(launch, "model-status", Deadline::after(60)); }),
            Kind::couldNotStart);
}

}  // namespace
}  // namespace tessaryn
