#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// Remembers, for each window context, the layout and text of its last capture, and tells for a
/// new observation which of its text blocks are new. A summary plan starts with an empty cache and
/// passes the observations through it in time order; nothing of it is stored or sent.
class ActivityTextStateCache {
 public:
  /// Which blocks of an observation's evidence are new.
  struct Selection {
    std::vector<std::size_t> indices;  ///< Positions of the new blocks, increasing.
    std::int64_t repeatedBlocks = 0;
    std::int64_t repeatedCharacters = 0;
    /// Another context came in between this one's last capture and this one.
    bool returnedToContext = false;

    bool operator==(const Selection&) const = default;
  };

  static constexpr std::size_t maximumStates = 64;
  /// A context not captured for longer than this is seen afresh.
  static constexpr double forgetSeconds = 300;

  /// The selection for an observation, which updates the cache. Without text evidence nothing is
  /// new: a navigation empties the cache, and a change of window makes it an interaction context.
  /// With evidence every block is new for a fresh context (no window ID, a navigation, a return to
  /// this context, no earlier state, an earlier state over 300 s old or newer than the
  /// observation); otherwise nothing is new when text, completeness and coverage are unchanged,
  /// only the changed blocks when the layout is unchanged and their every sentence is a useful,
  /// retainable statement, and every block in any other case.
  Selection select(const ActivityObservation& observation);

  /// Forgets everything.
  void reset();

 private:
  struct State {
    std::vector<std::string> order;      ///< Each block's signature, "|" and its text.
    std::vector<std::string> structure;  ///< Each block's signature.
    std::string coverage;
    bool incomplete = false;
    Date timestamp;
  };

  /// A capture without text: a navigation forgets every context, another window is an
  /// interaction context of its own.
  void noteCaptureWithoutText(const std::string& windowKey, bool navigationDriven);
  static bool startsAfresh(const ActivityObservation& observation, const State* previous, bool contextLeft);
  static State stateOf(const ActivityObservation& observation, const ActivityTextEvidence& evidence);
  /// The blocks that are new against the context's earlier state.
  static std::vector<std::size_t> newPositions(const State& previous, const State& current,
                                               const std::vector<ActivityTextBlock>& blocks);
  void store(const std::string& key, State state);

  std::map<std::string, State> states_;
  std::optional<std::string> active_;
  std::optional<std::string> activeWindow_;
};

}  // namespace tessaryn
