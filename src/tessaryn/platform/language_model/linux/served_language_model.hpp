#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/platform/language_model/language_model.hpp"
#include "tessaryn/platform/language_model/local_model_exchange.hpp"

namespace tessaryn {

/// Where the model of this machine is served, and how long an exchange may take.
struct ServedModelSettings {
  static constexpr std::string_view modelVariable = "TESSARYN_ON_DEVICE_MODEL";
  static constexpr std::string_view endpointVariable = "TESSARYN_ON_DEVICE_ENDPOINT";
  static constexpr std::string_view defaultEndpoint = "http://127.0.0.1:11434";

  /// The served model's name; without one there is no model on this machine.
  std::optional<std::string> model;
  std::string endpoint{defaultEndpoint};
  /// The listing of installed models is quick or the server is not worth waiting for.
  LocalModelExchangeLimits probeLimits{
      .connectSeconds = 5, .silenceSeconds = 5, .totalSeconds = 5, .replyLimit = std::size_t{4} * 1024 * 1024};
  LocalModelExchangeLimits generationLimits;

  /// The model from `TESSARYN_ON_DEVICE_MODEL` (no default; an empty value names none) and the
  /// endpoint from `TESSARYN_ON_DEVICE_ENDPOINT`, else the default endpoint.
  static ServedModelSettings fromEnvironment(const Environment& environment = Environment::ofProcess());
};

/// The language model of this machine, served by a local model server over its HTTP interface.
///
/// The model is available when a model is named, the name and the endpoint pass the rules of the
/// narrative settings (a plain-HTTP loopback base address), and the server lists the model, bare or
/// with ":latest". Until then no text is sent anywhere. The listing is asked for once per object.
///
/// The server cannot count tokens, and it would cut an over-long prompt without a word, so every
/// generation asks for a fixed window with cutting switched off, and a request whose bytes and
/// answer cap together pass that window is refused here as `exceededContextWindowSize` before it
/// is sent. An answer that was cut, is no JSON or is not of the schema's shape is a
/// `decodingFailure`; a server that cannot be reached, answers with an error or redirects is
/// `other`.
class ServedLanguageModel final : public LanguageModel {
 public:
  /// The window asked for; a byte never takes less than one token.
  static constexpr std::int64_t contextTokens = 16384;

  explicit ServedLanguageModel(ServedModelSettings settings);

  bool isAvailable(const std::stop_token& stop) override;
  std::optional<std::int64_t> contextSize() const override { return contextTokens; }
  std::optional<std::int64_t> tokenCount(std::string_view, const std::stop_token&) override { return std::nullopt; }
  json::Value respond(std::string_view instructions, std::string_view prompt, const GenerationSchema& schema,
                      const GenerationOptions& options, const std::stop_token& stop) override;

 private:
  bool probe(const std::stop_token& stop) const;

  ServedModelSettings settings_;
  std::once_flag probed_;
  bool available_ = false;
};

}  // namespace tessaryn
