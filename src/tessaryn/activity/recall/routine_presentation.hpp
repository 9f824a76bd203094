#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/recall_entry.hpp"
#include "tessaryn/activity/evidence/observation_evidence.hpp"
#include "tessaryn/activity/records/interaction.hpp"
#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

/// Routine interactions (focus moving, window switches, cancel and submit keys, media and photo
/// controls, tag editing) recognised and condensed, per window, into one recall entry that only
/// counts them: "Routine interactions (outcomes unverified): focus changes ×3; window navigation ×2".
namespace tessaryn::ActivityRoutinePresentation {

inline constexpr std::string_view entryKind = "routineInteraction";
inline constexpr std::string_view textPrefix = "Routine interactions (outcomes unverified): ";
inline constexpr std::int64_t maximumSubjectCharacters = 120;
inline constexpr std::int64_t maximumTextCharacters = 400;
inline constexpr std::size_t maximumObservationIDs = 3;
/// An editing control used this close to a tag edit belongs to the same editing session.
inline constexpr double editingSessionSeconds = 15;

/// The routine category of one interaction, or nothing when it is not routine. `context` is the
/// window title (or empty); a navigation to the window's own title is a window switch.
std::optional<std::string> routineCategory(const ActivityInteraction& interaction, std::string_view context);

/// One to three words of letters, digits, blanks, apostrophes and hyphens (at most 40 characters)
/// that do not start with an outcome verb such as "save", "send" or "delete".
bool isEditingControlLabel(std::string_view label);

/// Both states present, each "0" or "1".
bool isOnOffToggle(const ActivityInteraction& interaction);

/// The window ID, its first two components when it is a window number "812:4417:-1"; without a
/// window ID, the observation's ID.
std::string windowKey(const ActivityObservation& observation);

/// The title without the "High memory usage" and "Audio playing" notes a browser adds to it.
std::string cleanedTitle(std::string_view title);

/// The routine category of every routine interaction of the observations, by interaction ID,
/// including the tag-selection and editing-session categories that only a window's history reveals.
std::map<Uuid, std::string> routineCategories(const std::vector<ActivityObservation>& observations);
std::map<Uuid, std::string> routineCategories(const ActivityObservationRefs& observations);

/// The routine interactions of one window (same app, window key and cleaned title), counted by
/// category; built by `routineEntries`.
struct RoutineGroup {
  const ActivityObservation* representative = nullptr;
  std::map<std::string, std::int64_t> counts{};
  std::vector<Uuid> observationIDs{};
  std::set<Uuid> interactionIDs{};
  Date latest{};
};
using RoutineGroups = std::map<std::string, RoutineGroup>;

/// The groups of the observations' routine interactions, by group key.
RoutineGroups routineGroups(const ActivityObservationRefs& observations);

/// One "routineInteraction" entry per window, in the order of their group keys.
std::vector<ActivityRecallEntry> routineEntries(const std::vector<ActivityObservation>& observations);
std::vector<ActivityRecallEntry> routineEntries(const ActivityObservationRefs& observations);

/// The entry of one group; nothing for a key without a group.
std::optional<ActivityRecallEntry> routineEntry(const std::string& key, const RoutineGroups& groups);

}  // namespace tessaryn::ActivityRoutinePresentation
