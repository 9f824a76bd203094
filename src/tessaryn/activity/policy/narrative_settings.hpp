#pragma once

#include <boost/describe.hpp>
#include <string>
#include <string_view>

namespace tessaryn {

/// Which language model writes diary narratives and memories: the on-device model, a local model
/// server on a loopback address, or a subscription command-line agent.
struct ActivityNarrativeSettings {
  static constexpr std::string_view appleProvider = "apple";
  static constexpr std::string_view localServerProvider = "ollama";
  static constexpr std::string_view claudeSubscriptionProvider = "claude-subscription";
  static constexpr std::string_view chatGPTSubscriptionProvider = "chatgpt-subscription";
  static constexpr std::string_view defaultLocalModel = "gemma4:12b";
  static constexpr std::string_view defaultEndpoint = "http://127.0.0.1:11434";
  static constexpr std::size_t maximumModelCharacters = 100;

  std::string provider{appleProvider};
  std::string model{defaultLocalModel};   ///< For the local server or the agent; unused on the device.
  std::string endpoint{defaultEndpoint};  ///< The local server's base address; unused by subscriptions.

  bool usesLocalServer() const;
  bool usesSubscription() const;
  bool usesExternalModel() const;

  /// The model of a provider when the user chose none.
  static std::string_view defaultModel(std::string_view provider);

  /// The method label that results made with these settings carry.
  std::string displayLabel() const;

  /// A known provider, a model of 1 to 100 allowed characters, and for the device and the local
  /// server an endpoint that is a plain-HTTP loopback base address: no user, password, query or
  /// fragment and no path beyond "/". Never fails.
  bool isValid() const;

  /// Whether the model name holds anything but ASCII letters, digits, ".", ":", "_", "-" and "/".
  static bool hasInvalidModelCharacter(std::string_view model);

  bool operator==(const ActivityNarrativeSettings&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityNarrativeSettings, (), (provider, model, endpoint))

}  // namespace tessaryn
