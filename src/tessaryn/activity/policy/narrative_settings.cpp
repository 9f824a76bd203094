#include "tessaryn/activity/policy/narrative_settings.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view claudeDefaultModel = "haiku";
constexpr std::string_view chatGPTDefaultModel = "gpt-6-luna";
constexpr std::string_view modelPunctuation = ".:_-/";
constexpr auto loopbackHosts = std::to_array<std::string_view>({"127.0.0.1", "localhost", "::1", "[::1]"});

bool isKnownProvider(std::string_view provider) {
  return provider == ActivityNarrativeSettings::appleProvider ||
         provider == ActivityNarrativeSettings::localServerProvider ||
         provider == ActivityNarrativeSettings::claudeSubscriptionProvider ||
         provider == ActivityNarrativeSettings::chatGPTSubscriptionProvider;
}

// The model reaches a command line and a request body, so it is held to a small character set.
bool isValidModel(std::string_view model) {
  return !model.empty() && model.size() <= ActivityNarrativeSettings::maximumModelCharacters &&
         !ActivityNarrativeSettings::hasInvalidModelCharacter(model);
}

// Model requests go only to this machine: plain HTTP to a loopback host, with nothing that could
// carry credentials or reach another path.
bool isLoopbackBaseAddress(std::string_view endpoint) {
  const auto url = Url::parse(endpoint);
  if (!url || url->scheme() != "http") return false;
  const auto host = url->host();
  if (!host || std::find(loopbackHosts.begin(), loopbackHosts.end(), *host) == loopbackHosts.end()) return false;
  if (url->user() || url->password() || url->encodedQuery() || url->fragment()) return false;
  const std::string path = url->path();
  return path.empty() || path == "/";
}

bool isAllowedModelCharacter(char character) {
  const bool isLetter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
  const bool isDigit = character >= '0' && character <= '9';
  return isLetter || isDigit || modelPunctuation.find(character) != std::string_view::npos;
}

}  // namespace

bool ActivityNarrativeSettings::isValid() const {
  if (!isKnownProvider(provider) || !isValidModel(model)) return false;
  // The subscription agents never use the endpoint.
  return usesSubscription() || isLoopbackBaseAddress(endpoint);
}

bool ActivityNarrativeSettings::usesLocalServer() const { return provider == localServerProvider; }

bool ActivityNarrativeSettings::usesSubscription() const {
  return provider == claudeSubscriptionProvider || provider == chatGPTSubscriptionProvider;
}

bool ActivityNarrativeSettings::usesExternalModel() const { return usesLocalServer() || usesSubscription(); }

std::string_view ActivityNarrativeSettings::defaultModel(std::string_view provider) {
  if (provider == claudeSubscriptionProvider) return claudeDefaultModel;
  if (provider == chatGPTSubscriptionProvider) return chatGPTDefaultModel;
  return defaultLocalModel;
}

std::string ActivityNarrativeSettings::displayLabel() const {
  if (provider == localServerProvider) return "Local model server · " + model;
  if (provider == claudeSubscriptionProvider) return "Claude subscription · " + model;
  if (provider == chatGPTSubscriptionProvider) return "ChatGPT subscription · " + model;
  return "Apple on-device";
}

// Every byte of a non-ASCII character is 128 or above, so a byte test refuses it whole.
bool ActivityNarrativeSettings::hasInvalidModelCharacter(std::string_view model) {
  return !std::all_of(model.begin(), model.end(), isAllowedModelCharacter);
}

}  // namespace tessaryn
