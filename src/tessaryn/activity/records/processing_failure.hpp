#pragma once

#include <boost/describe.hpp>
#include <exception>
#include <string_view>

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// Thrown when summarising or synthesis cannot produce a result, and carried across the process
/// boundary as {"code": <name>}. Its `what()` is the user message of its code.
class ActivityProcessingFailure : public std::exception {
 public:
  enum class Code {
    modelUnavailable,
    assetsUnavailable,
    contextLimit,
    guardrail,
    refusal,
    unsupportedLanguage,
    invalidResponse,
    rateLimited,
    busy,
    noEvidence,
    timedOut,
    helperFailed,  ///< Also the code of every error that is not a processing failure.
    subscriptionUnavailable,
    subscriptionFailed,
  };
  BOOST_DESCRIBE_NESTED_ENUM(Code, modelUnavailable, assetsUnavailable, contextLimit, guardrail, refusal,
                             unsupportedLanguage, invalidResponse, rateLimited, busy, noEvidence, timedOut,
                             helperFailed, subscriptionUnavailable, subscriptionFailed)

  ActivityProcessingFailure() = default;
  explicit ActivityProcessingFailure(Code code) : code(code) {}

  Code code = Code::helperFailed;

  const char* what() const noexcept override;

  /// The code that a failure answer carries for an error: its own for a processing failure,
  /// `helperFailed` for any other error.
  static Code codeOf(const std::exception_ptr& error);

  bool operator==(const ActivityProcessingFailure& other) const { return code == other.code; }
};

/// The user message of a code: a whole sentence or three, ending in a full stop.
std::string_view message(ActivityProcessingFailure::Code code);

void writeJSON(json::Value& out, const ActivityProcessingFailure& failure);
void readJSON(const json::Value& in, ActivityProcessingFailure& failure);

}  // namespace tessaryn
