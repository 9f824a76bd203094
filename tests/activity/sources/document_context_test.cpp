#include "tessaryn/activity/sources/document_context.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

TEST(ActivityDocumentContext, KnowsTheAssistantsChatApplicationsInAnyCase) {
  EXPECT_TRUE(ActivityDocumentContext::isConversationApp("com.openai.chat"));
  EXPECT_TRUE(ActivityDocumentContext::isConversationApp("COM.OpenAI.Codex"));
  EXPECT_TRUE(ActivityDocumentContext::isConversationApp("com.anthropic.claudefordesktop"));
  EXPECT_FALSE(ActivityDocumentContext::isConversationApp("com.anthropic.claudefordesktop.helper"));
  EXPECT_FALSE(ActivityDocumentContext::isConversationApp("org.mozilla.firefox"));
  EXPECT_FALSE(ActivityDocumentContext::isConversationApp(""));
}

}  // namespace
}  // namespace tessaryn
