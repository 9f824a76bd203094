#include "tessaryn/library/model/agent_conversation.hpp"

namespace tessaryn {

std::vector<Segment> AgentConversation::segments() const {
  std::vector<Segment> passages;
  passages.reserve(messages.size());
  for (const Message& message : messages) {
    Segment passage;
    passage.speaker = speaker::Named{message.role};
    passage.text = message.text;
    passages.push_back(std::move(passage));
  }
  return passages;
}

}  // namespace tessaryn
