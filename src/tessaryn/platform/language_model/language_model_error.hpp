#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessaryn {

/// A generation that produced no usable value. Each kind is a reason a caller may act on: a
/// prompt too long for the window is worth a shorter try, an answer of the wrong shape another.
class LanguageModelError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    exceededContextWindowSize,  ///< Instructions, prompt and answer do not fit the window.
    assetsUnavailable,          ///< The model's files are not on this machine.
    guardrailViolation,
    unsupportedGuide,  ///< The schema asks for something the model cannot be guided to.
    unsupportedLanguageOrLocale,
    decodingFailure,  ///< The answer is cut, not JSON, or not of the schema's shape.
    rateLimited,
    concurrentRequests,
    refusal,
    other,  ///< The model could not be reached, or failed in a way of its own.
  };

  LanguageModelError(Kind kind, const std::string& detail);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace tessaryn
