#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tessaryn/platform/language_model/language_model.hpp"

namespace tessaryn::testing {

/// A language model that answers from a script and records what it was asked.
class ScriptedLanguageModel final : public LanguageModel {
 public:
  struct Call {
    std::string instructions;
    std::string prompt;
    std::int64_t maximumResponseTokens = 0;
  };
  /// An answer, or the error the call throws.
  using Answer = std::variant<json::Value, LanguageModelError>;

  bool available = true;
  std::optional<std::int64_t> context;
  /// Counts tokens when set; the model cannot count without it.
  std::function<std::int64_t(std::string_view)> counter;
  /// Answered in order; the last one repeats.
  std::deque<Answer> answers;
  std::vector<Call> calls;
  std::vector<std::string> counted;

  bool isAvailable(const std::stop_token&) override { return available; }
  std::optional<std::int64_t> contextSize() const override { return context; }
  std::optional<std::int64_t> tokenCount(std::string_view text, const std::stop_token&) override {
    if (!counter) return std::nullopt;
    counted.emplace_back(text);
    return counter(text);
  }
  json::Value respond(std::string_view instructions, std::string_view prompt, const GenerationSchema& schema,
                      const GenerationOptions& options, const std::stop_token&) override {
    calls.push_back(Call{std::string(instructions), std::string(prompt), options.maximumResponseTokens});
    if (answers.empty()) throw LanguageModelError(LanguageModelError::Kind::other, "no answer scripted");
    Answer answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    if (auto* error = std::get_if<LanguageModelError>(&answer)) throw *error;
    auto& value = std::get<json::Value>(answer);
    if (!schema.admits(value)) throw LanguageModelError(LanguageModelError::Kind::decodingFailure, "wrong shape");
    return value;
  }
};

inline LanguageModelError modelError(LanguageModelError::Kind kind) { return LanguageModelError(kind, "scripted"); }

}  // namespace tessaryn::testing
