#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>
#include <vector>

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

  bool operator==(const ActivityWorkEpisode&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityWorkEpisode, (),
                      (id, subject, startedAt, lastObservedAt, visiblePrompts, omittedFacts, factIDs,
                       sourceReferenceIDs, discoveryReferenceIDs, eventKinds, scopeVerified))

}  // namespace tessaryn
