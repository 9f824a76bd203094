#pragma once

#include <string_view>

namespace tessaryn::ActivityRecall {

/// Whether a statement is more than interface noise: trimmed and lower-cased it has more than 11
/// characters, is not (without its punctuation) one of the phrases a chat interface shows around
/// the conversation, contains none of its help and notice phrases, and has a positive relevance
/// score.
bool isUsefulStatement(std::string_view text);

}  // namespace tessaryn::ActivityRecall
