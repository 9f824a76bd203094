#include "tessaryn/backends/generation_failure.hpp"

#include "tessaryn/platform/language_model/language_model_error.hpp"

namespace tessaryn::ActivityLocalSummarizer {
namespace {

using Code = ActivityProcessingFailure::Code;
using Kind = LanguageModelError::Kind;

Code codeOf(Kind kind) {
  switch (kind) {
    case Kind::exceededContextWindowSize:
      return Code::contextLimit;
    case Kind::assetsUnavailable:
      return Code::assetsUnavailable;
    case Kind::guardrailViolation:
      return Code::guardrail;
    case Kind::unsupportedGuide:
    case Kind::decodingFailure:
      return Code::invalidResponse;
    case Kind::unsupportedLanguageOrLocale:
      return Code::unsupportedLanguage;
    case Kind::rateLimited:
      return Code::rateLimited;
    case Kind::concurrentRequests:
      return Code::busy;
    case Kind::refusal:
      return Code::refusal;
    case Kind::other:
      return Code::helperFailed;
  }
  return Code::helperFailed;
}

}  // namespace

ActivityProcessingFailure::Code failure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ActivityProcessingFailure& failure) {
    return failure.code;
  } catch (const LanguageModelError& modelError) {
    return codeOf(modelError.kind());
  } catch (...) {
    return Code::helperFailed;
  }
}

}  // namespace tessaryn::ActivityLocalSummarizer
