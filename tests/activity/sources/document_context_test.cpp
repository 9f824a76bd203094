#include "tessaryn/activity/sources/document_context.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

TEST(ActivityDocumentContext, KnowsTheChatApplicationsByTheirLowerCasedIdentifier) {
  EXPECT_TRUE(ActivityDocumentContext::isConversationApp("com.openai.codex"));
  EXPECT_TRUE(ActivityDocumentContext::isConversationApp("com.openai.chat"));
  EXPECT_TRUE(ActivityDocumentContext::isConversationApp("com.anthropic.claudefordesktop"));
  EXPECT_TRUE(ActivityDocumentContext::isConversationApp("com.OpenAI.Chat"));
  EXPECT_FALSE(ActivityDocumentContext::isConversationApp("com.openai.chat.helper"));
  EXPECT_FALSE(ActivityDocumentContext::isConversationApp(" com.openai.chat"));
  EXPECT_FALSE(ActivityDocumentContext::isConversationApp("com.apple.Notes"));
  EXPECT_FALSE(ActivityDocumentContext::isConversationApp(""));
}

}  // namespace
}  // namespace tessaryn
