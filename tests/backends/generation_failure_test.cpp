#include "tessaryn/backends/generation_failure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/platform/language_model/language_model_error.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;
using Kind = LanguageModelError::Kind;

TEST(GenerationFailure, GivesEveryErrorItsCode) {
  struct Case {
    std::exception_ptr error;
    Code code;
  };
  const auto model = [](Kind kind) { return std::make_exception_ptr(LanguageModelError(kind, "x")); };
  const Case cases[] = {
      {std::make_exception_ptr(ActivityProcessingFailure(Code::busy)), Code::busy},
      {std::make_exception_ptr(Cancelled()), Code::helperFailed},
      {std::make_exception_ptr(std::runtime_error("x")), Code::helperFailed},
      {model(Kind::exceededContextWindowSize), Code::contextLimit},
      {model(Kind::assetsUnavailable), Code::assetsUnavailable},
      {model(Kind::guardrailViolation), Code::guardrail},
      {model(Kind::unsupportedGuide), Code::invalidResponse},
      {model(Kind::unsupportedLanguageOrLocale), Code::unsupportedLanguage},
      {model(Kind::decodingFailure), Code::invalidResponse},
      {model(Kind::rateLimited), Code::rateLimited},
      {model(Kind::concurrentRequests), Code::busy},
      {model(Kind::refusal), Code::refusal},
      {model(Kind::other), Code::helperFailed},
  };
  for (const Case& test : cases) EXPECT_EQ(ActivityLocalSummarizer::failure(test.error), test.code);
}

}  // namespace
}  // namespace tessaryn
