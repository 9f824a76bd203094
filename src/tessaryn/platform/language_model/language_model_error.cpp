#include "tessaryn/platform/language_model/language_model_error.hpp"

namespace tessaryn {

LanguageModelError::LanguageModelError(Kind kind, const std::string& detail)
    : std::runtime_error("The language model failed: " + detail), kind_(kind) {}

}  // namespace tessaryn
