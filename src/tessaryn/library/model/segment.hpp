#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/library/model/agent_chat_block.hpp"
#include "tessaryn/library/model/agent_message_metadata.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/track_kind.hpp"

namespace tessaryn {

/// One passage of a transcript: for a recording, seconds from the transcript's start; for an
/// imported chat, one message (start and end 0) with its blocks and tree position.
struct Segment {
  Speaker speaker;
  double start = 0;
  double end = 0;
  std::string text;
  std::optional<double> confidence;
  std::optional<TrackKind> sourceTrack;
  std::optional<std::vector<AgentChatBlock>> agentBlocks;
  std::optional<AgentMessageMetadata> agentMessage;

  bool operator==(const Segment&) const = default;
};
BOOST_DESCRIBE_STRUCT(Segment, (), (speaker, start, end, text, confidence, sourceTrack, agentBlocks, agentMessage))

}  // namespace tessaryn
