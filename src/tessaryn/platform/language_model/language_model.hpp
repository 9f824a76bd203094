#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/platform/language_model/generation_schema.hpp"
#include "tessaryn/platform/language_model/language_model_error.hpp"

namespace tessaryn {

struct GenerationOptions {
  double temperature = 0;
  std::int64_t maximumResponseTokens = 0;
};

/// A language model on this machine, asked for one guided value at a time. Every call is a session
/// of its own: nothing of one call is remembered by the next, and no tools are offered.
///
/// A model is used by one thread at a time.
class LanguageModel {
 public:
  virtual ~LanguageModel() = default;

  /// Whether the model can answer now. The first answer may take a probe, which is made once for
  /// the life of the model. Fails only with Cancelled, once `stop` is requested while the probe
  /// waits; the probe is then made again at the next ask.
  virtual bool isAvailable(const std::stop_token& stop) = 0;

  /// The context window in tokens, when the model tells it.
  virtual std::optional<std::int64_t> contextSize() const = 0;

  /// The number of tokens `text` takes, or nothing when this model cannot count them. Throws
  /// LanguageModelError.
  virtual std::optional<std::int64_t> tokenCount(std::string_view text, const std::stop_token& stop) = 0;

  /// One generation under `instructions`, answering `prompt` with a value that `schema` admits;
  /// the schema is shown to the model with the prompt. The value is returned only when it has
  /// the schema's shape.
  ///
  /// Throws LanguageModelError, or Cancelled once `stop` is requested.
  virtual json::Value respond(std::string_view instructions, std::string_view prompt, const GenerationSchema& schema,
                              const GenerationOptions& options, const std::stop_token& stop) = 0;
};

}  // namespace tessaryn
