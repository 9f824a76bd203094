#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/diary/diary_candidate.hpp"
#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/activity/synthesis/memory_evidence.hpp"

namespace tessaryn::ActivityMemorySynthesis {

// Every draft a model returns is finished before it is used: links become "[link]", inline "E"
// citations go, the packet's "E" references become candidate IDs, and whatever breaks a memory
// limit or claims more than its evidence shows is dropped and counted. Finishing never fails.

/// Each web or file address, and each "www." name, replaced by "[link]"; punctuation that ends the
/// sentence stays. Throws `RegexMatchError` for a text on which a pattern cannot finish.
std::string replacingLinks(std::string_view text);

/// The text without bracketed or parenthesised lists of "E" references (and the space before
/// them), each double space then made single in one pass, and trimmed. Throws `RegexMatchError`
/// for a text on which a pattern cannot finish.
std::string strippingCitations(std::string_view text);

/// `replacingLinks`, then `strippingCitations`; the empty text when a pattern cannot finish, so a
/// model text that no pattern can read is dropped like any other that fails its check.
std::string cleanedText(std::string_view text);

/// The candidate IDs of the nodes that `references` name ("E3" for the fourth node), once each,
/// ascending. Entries that name no node are ignored.
std::vector<std::string> resolvedFactIDs(const std::vector<std::string>& references, std::span<const Node> nodes);

/// The finished draft. Of the model's draft only the first 8 sections with their first 12 items,
/// the first 12 open items and the first 24 entities are looked at. Items, open items and entities
/// that fail their checks are dropped and added to `droppedItems`; sections left without items, or
/// with a heading that fails its check, go without being counted. A title that fails becomes
/// "Activity account", a prior context that fails is left out, and a description or summary that
/// fails is stripped of what the text rule forbids and cut to its limit (it may still fail when
/// nothing readable is left; the final pass then refuses the draft).
ActivityMemoryDraft finishDraft(const ActivityMemoryDraft& draft, std::span<const Node> nodes,
                                const ActivityDiaryCandidatesByID& candidates, std::int64_t& droppedItems);

}  // namespace tessaryn::ActivityMemorySynthesis
