#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/activity/records/prior_context.hpp"
#include "tessaryn/activity/records/segment.hpp"

/// Chooses the background a summary is given: the newest earlier segment that is related to the
/// current one (close in time, in the same applications, sharing topic words, summarised by a model).
namespace tessaryn::ActivityPriorContexts {

inline constexpr double maximumGapSeconds = 1800;
inline constexpr std::size_t topicObservations = 8;
inline constexpr std::size_t topicTextCharacters = 500;
inline constexpr std::size_t shortestTopicWord = 4;
/// One shared topic word relates two segments only when it is at least this long.
inline constexpr std::size_t distinctiveWordCharacters = 6;

/// The prior context of the newest related segment of `history`, or nothing.
std::optional<ActivityPriorContext> select(const ActivitySegment& segment, const std::vector<ActivitySegment>& history);

/// The background a summarised segment gives: its title, its text and its references; nothing for a
/// segment without a summary or with one made without a model.
std::optional<ActivityPriorContext> of(const ActivitySegment& segment);

/// The lower-case words of four or more characters of the first 8 observations' titles and texts,
/// without the 66 words that every segment shares ("activity", "window", "review"...).
std::set<std::string> topicTerms(const ActivitySegment& segment);

/// Whether `candidate` is related to `segment`, whose topic words are `terms`.
bool isRelated(const ActivitySegment& candidate, const ActivitySegment& segment, const std::set<std::string>& terms);

}  // namespace tessaryn::ActivityPriorContexts
