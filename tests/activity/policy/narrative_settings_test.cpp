#include "tessaryn/activity/policy/narrative_settings.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

ActivityNarrativeSettings settings(std::string provider, std::string model = "gemma4:12b") {
  ActivityNarrativeSettings result;
  result.provider = std::move(provider);
  result.model = std::move(model);
  return result;
}

TEST(ActivityNarrativeSettings, DefaultsToTheDeviceModelWithALoopbackServer) {
  const ActivityNarrativeSettings defaults;
  EXPECT_EQ(defaults.provider, "apple");
  EXPECT_EQ(defaults.model, "gemma4:12b");
  EXPECT_EQ(defaults.endpoint, "http://127.0.0.1:11434");
  EXPECT_FALSE(defaults.usesExternalModel());
}

TEST(ActivityNarrativeSettings, RoutesByExactProvider) {
  EXPECT_TRUE(settings("ollama").usesLocalServer());
  EXPECT_FALSE(settings("Ollama").usesLocalServer());
  EXPECT_TRUE(settings("claude-subscription").usesSubscription());
  EXPECT_TRUE(settings("chatgpt-subscription").usesSubscription());
  EXPECT_TRUE(settings("chatgpt-subscription").usesExternalModel());
  EXPECT_FALSE(settings("apple").usesSubscription());
}

TEST(ActivityNarrativeSettings, NamesDefaultModelsAndLabels) {
  EXPECT_EQ(ActivityNarrativeSettings::defaultModel("claude-subscription"), "haiku");
  EXPECT_EQ(ActivityNarrativeSettings::defaultModel("chatgpt-subscription"), "gpt-6-luna");
  for (const char* other : {"apple", "ollama", "anything"}) {
    EXPECT_EQ(ActivityNarrativeSettings::defaultModel(other), "gemma4:12b") << other;
  }
  EXPECT_EQ(settings("ollama").displayLabel(), "Local model server · gemma4:12b");
  EXPECT_EQ(settings("claude-subscription", "haiku").displayLabel(), "Claude subscription · haiku");
  EXPECT_EQ(settings("chatgpt-subscription", "gpt-6-luna").displayLabel(), "ChatGPT subscription · gpt-6-luna");
  EXPECT_EQ(settings("unknown").displayLabel(), "Apple on-device");
}

TEST(ActivityNarrativeSettings, AllowsOnlyTheModelCharacterSet) {
  EXPECT_FALSE(ActivityNarrativeSettings::hasInvalidModelCharacter("library/Qwen-2.5_b:7.x"));
  for (const char* invalid : {"a b", "a+b", "me@host", "modèle", "tab\t"}) {
    EXPECT_TRUE(ActivityNarrativeSettings::hasInvalidModelCharacter(invalid)) << invalid;
  }
}

TEST(ActivityNarrativeSettings, AcceptsOnlyLoopbackServersAndSafeModels) {
  const auto valid = [](std::string provider, std::string model, std::string endpoint) {
    ActivityNarrativeSettings candidate;
    candidate.provider = std::move(provider);
    candidate.model = std::move(model);
    candidate.endpoint = std::move(endpoint);
    return candidate.isValid();
  };
  EXPECT_TRUE(ActivityNarrativeSettings{}.isValid());
  EXPECT_FALSE(valid("Apple", "m", "http://127.0.0.1:11434"));
  EXPECT_TRUE(valid("ollama", std::string(100, 'm'), "http://localhost:8080/"));
  EXPECT_FALSE(valid("ollama", std::string(101, 'm'), "http://localhost:8080/"));
  EXPECT_FALSE(valid("claude-subscription", "", ""));
  EXPECT_TRUE(valid("claude-subscription", "haiku", "nonsense"));
  EXPECT_TRUE(valid("chatgpt-subscription", "gpt-6-luna", ""));
  EXPECT_FALSE(valid("ollama", "qwen 7b", "http://127.0.0.1:11434"));
  EXPECT_TRUE(valid("ollama", "m", "http://[::1]:11434"));
  const char* refused[] = {
      "https://127.0.0.1:11434",
      "HTTP://127.0.0.1:11434",
      "127.0.0.1:11434",
      "http://192.168.1.5:11434",
      "http://127.0.0.1:11434/api",
      "http://127.0.0.1:11434?",
      "http://127.0.0.1:11434#",
      "http://me@127.0.0.1:11434",
      "http://me:secret@localhost",
      "http://example.com",
      "",
  };
  for (const char* endpoint : refused) EXPECT_FALSE(valid("ollama", "m", endpoint)) << endpoint;
  EXPECT_FALSE(valid("apple", "m", "http://example.com"));
}

}  // namespace
}  // namespace tessaryn
