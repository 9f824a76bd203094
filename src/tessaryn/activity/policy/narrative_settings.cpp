#include "tessaryn/activity/policy/narrative_settings.hpp"

#include <algorithm>

namespace tessaryn {
namespace {

constexpr std::string_view claudeDefaultModel = "haiku";
constexpr std::string_view chatGPTDefaultModel = "gpt-6-luna";
constexpr std::string_view modelPunctuation = ".:_-/";

bool isAllowedModelCharacter(char character) {
  const bool isLetter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
  const bool isDigit = character >= '0' && character <= '9';
  return isLetter || isDigit || modelPunctuation.find(character) != std::string_view::npos;
}

}  // namespace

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
