#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The facts of one period that belong to the same piece of work: where it started and last showed,
/// the prompts that drove it and the facts and sources it rests on. Every key is required on
/// decoding, and decoding checks nothing.
struct ActivityWorkEpisode {
  std::string id;  ///< "episode-" and the episode's position.
  std::string subject;
  Date startedAt;
  Date lastObservedAt;
  std::vector<std::string> visiblePrompts;
  std::int64_t omittedFacts = 0;  ///< Facts of the group that the episode does not keep.
  std::vector<std::string> factIDs;
  std::vector<std::string> sourceReferenceIDs;
  std::vector<std::string> discoveryReferenceIDs;
  std::vector<std::string> eventKinds;
  bool scopeVerified = false;  ///< Every kept fact is tied to a verifiable source document.

  static constexpr std::size_t maximumEpisodes = 16;
  static constexpr std::size_t maximumKeptFacts = 16;
  static constexpr std::size_t maximumVisiblePrompts = 8;
  /// The subject of an episode without facts.
  static constexpr std::string_view unverifiedSubject = "Source unverified";
  /// The event kind of a fact without a work role.
  static constexpr std::string_view interactionEventKind = "observed interaction";

  /// The episodes of a period, at most 16, earliest first. Only facts with a work role or an
  /// observed interaction take part. Facts of one source document form one episode however far
  /// apart they lie; facts without a document group by subject and set of discovery references.
  /// Groups beyond the 16th by earliest time appear nowhere.
  static std::vector<ActivityWorkEpisode> episodes(const std::vector<ActivityDiaryFact>& facts);

  /// The episode at `index` of one group of facts: it keeps the 16 latest requests and questions
  /// first, then the latest other facts, in time order; shows the last 8 prompts without their
  /// attribution; and is scope-verified when every kept fact comes from an "https://", "file://"
  /// or "claude-artifact:" document.
  static ActivityWorkEpisode make(std::size_t index, const std::vector<ActivityDiaryFact>& facts);

  bool operator==(const ActivityWorkEpisode&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityWorkEpisode, (),
                      (id, subject, startedAt, lastObservedAt, visiblePrompts, omittedFacts, factIDs,
                       sourceReferenceIDs, discoveryReferenceIDs, eventKinds, scopeVerified))

}  // namespace tessaryn
