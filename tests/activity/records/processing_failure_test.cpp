#include "tessaryn/activity/records/processing_failure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tessaryn/activity/records/helper_failure_response.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/core/describe.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;

TEST(ActivityProcessingFailure, SummaryCodesShareTheLeadAndTheClose) {
  constexpr std::string_view lead = "Activity summary: ";
  constexpr std::string_view close = " Capture is independent; evidence is preserved. No cloud fallback was used.";
  int summaryCodes = 0;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<Code>>([&](auto descriptor) {
    const std::string_view text = message(descriptor.value);
    const bool isSubscription =
        descriptor.value == Code::subscriptionUnavailable || descriptor.value == Code::subscriptionFailed;
    EXPECT_EQ(text.starts_with(lead), !isSubscription) << descriptor.name;
    EXPECT_EQ(text.ends_with(close), !isSubscription) << descriptor.name;
    if (!isSubscription) ++summaryCodes;
  });
  EXPECT_EQ(summaryCodes, 12);
  EXPECT_EQ(message(Code::timedOut),
            "Activity summary: Local Activity processing timed out or was cancelled. Retry later. Capture is "
            "independent; evidence is preserved. No cloud fallback was used.");
  // What the user is told to check is on this machine: the local model server and its model.
  for (const Code code : {Code::modelUnavailable, Code::assetsUnavailable}) {
    EXPECT_EQ(message(code).find("Apple"), std::string_view::npos) << caseName(code);
    EXPECT_NE(message(code).find("TESSARYN_ON_DEVICE_MODEL"), std::string_view::npos) << caseName(code);
  }
  EXPECT_EQ(message(Code::subscriptionUnavailable),
            "Activity memory: subscription sign-in is unavailable. Sign in to Claude Code or Codex CLI with your "
            "subscription. Evidence is preserved. No alternate provider was used.");
}

TEST(ActivityProcessingFailure, IsAnErrorThatReadsAsItsMessage) {
  const ActivityProcessingFailure failure(Code::noEvidence);
  EXPECT_EQ(describe(failure), message(Code::noEvidence));
  EXPECT_EQ(failure, ActivityProcessingFailure(Code::noEvidence));
  EXPECT_NE(failure, ActivityProcessingFailure(Code::busy));
}

TEST(ActivityProcessingFailure, KeepsItsCodeAndMakesEveryOtherErrorHelperFailed) {
  const auto failed = [](const auto& error) {
    return ActivityProcessingFailure::codeOf(std::make_exception_ptr(error));
  };
  EXPECT_EQ(failed(ActivityProcessingFailure(Code::rateLimited)), Code::rateLimited);
  EXPECT_EQ(failed(std::runtime_error("disk")), Code::helperFailed);
  EXPECT_EQ(failed(42), Code::helperFailed);
  EXPECT_EQ(ActivityProcessingFailure::codeOf(nullptr), Code::helperFailed);
  EXPECT_EQ(ActivityHelperFailureResponse::forError(std::make_exception_ptr(std::logic_error("x"))).failure.code,
            Code::helperFailed);
}

TEST(ActivityProcessingFailure, CodesReadBackOnlyByTheirExactNames) {
  EXPECT_EQ(caseNamed<Code>("timedOut"), Code::timedOut);
  EXPECT_FALSE(caseNamed<Code>("TimedOut"));
  EXPECT_FALSE(caseNamed<Code>("failed"));
}

}  // namespace
}  // namespace tessaryn
