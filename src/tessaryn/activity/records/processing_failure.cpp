#include "tessaryn/activity/records/processing_failure.hpp"

#include <array>
#include <boost/describe.hpp>
#include <string>
#include <utility>

#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;

// The summary messages are the sentence of the code between a fixed lead and a fixed close; they
// are spelled out whole, one to a line, so that each reads, and is found, as one text. The
// on-device model here is the one a local model server serves, so the user is sent to that server
// and to the variable that names its model.
// clang-format off
constexpr auto messages = std::to_array<std::pair<Code, std::string_view>>({
    {Code::modelUnavailable, "Activity summary: The on-device model is unavailable. Check that TESSARYN_ON_DEVICE_MODEL names a model and that the local model server is running. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::assetsUnavailable, "Activity summary: The local model server does not serve the on-device model. Check that it serves the model named by TESSARYN_ON_DEVICE_MODEL, then retry. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::contextLimit, "Activity summary: The on-device model could not fit this evidence in its context, even after a smaller retry. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::guardrail, "Activity summary: Apple's on-device safety checks blocked this summary. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::refusal, "Activity summary: The on-device model declined to summarize this evidence. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::unsupportedLanguage, "Activity summary: The on-device model does not support this evidence's language or locale. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::invalidResponse, "Activity summary: The on-device model could not format a summary, even after a retry. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::rateLimited, "Activity summary: The on-device model is temporarily limiting requests. Retry later. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::busy, "Activity summary: The on-device model is busy. Retry after other local processing finishes. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::noEvidence, "Activity summary: No retained Activity evidence is available to summarize. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::timedOut, "Activity summary: Local Activity processing timed out or was cancelled. Retry later. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::helperFailed, "Activity summary: The local Activity helper exited without a usable response. Retry or check the installed helper. Capture is independent; evidence is preserved. No cloud fallback was used."},
    {Code::subscriptionUnavailable, "Activity memory: subscription sign-in is unavailable. Sign in to Claude Code or Codex CLI with your subscription. Evidence is preserved. No alternate provider was used."},
    {Code::subscriptionFailed, "Activity memory: the selected subscription did not return a usable memory. Check sign-in, model access and usage limits. Evidence is preserved. No alternate provider was used."},
});
// clang-format on

// The stored form: the code alone, by its name.
struct StoredFailure {
  Code code = Code::helperFailed;
};
BOOST_DESCRIBE_STRUCT(StoredFailure, (), (code))

}  // namespace

void writeJSON(json::Value& out, const ActivityProcessingFailure& failure) {
  out = json::toValue(StoredFailure{failure.code});
}

void readJSON(const json::Value& in, ActivityProcessingFailure& failure) {
  failure.code = json::fromValue<StoredFailure>(in).code;
}

std::string_view message(ActivityProcessingFailure::Code code) {
  for (const auto& [candidate, text] : messages) {
    if (candidate == code) return text;
  }
  return message(Code::helperFailed);
}

// Every message is a literal, so the pointer outlives any failure.
const char* ActivityProcessingFailure::what() const noexcept { return message(code).data(); }

ActivityProcessingFailure::Code ActivityProcessingFailure::codeOf(const std::exception_ptr& error) {
  if (!error) return Code::helperFailed;
  try {
    std::rethrow_exception(error);
  } catch (const ActivityProcessingFailure& failure) {
    return failure.code;
  } catch (...) {
    return Code::helperFailed;
  }
}

}  // namespace tessaryn
