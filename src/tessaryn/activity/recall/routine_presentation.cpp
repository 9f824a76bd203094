#include "tessaryn/activity/recall/routine_presentation.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityRoutinePresentation {
namespace {

using Kind = ActivityInteraction::Kind;

constexpr auto tagEditingTargets = std::to_array<std::string_view>({"add tag", "tag type", "remove tag"});
constexpr auto photoFramingTargets = std::to_array<std::string_view>({"fit photo", "zoom photo"});
constexpr auto mediaNavigationTargets =
    std::to_array<std::string_view>({"next photo or video", "previous photo or video", "next photo", "previous photo"});
constexpr auto mediaControlTargets = std::to_array<std::string_view>(
    {"play", "pause", "skip", "skip intro", "skip forward 10 seconds", "skip back 10 seconds", "full screen",
     "exit full screen", "favorite", "remove from favorites", "filters", "stop loading", "copy link"});
constexpr auto selectionTargets = std::to_array<std::string_view>({"selection", "selected text", "text selection"});
constexpr auto tagContextCategories = std::to_array<std::string_view>(
    {"tag save attempts", "tag selection attempts", "tag editing controls", "photo framing controls"});

// Labels that start with one of these name a control that changes something lasting.
constexpr auto outcomeVerbs = std::to_array<std::string_view>({
    "publish",  "deploy",    "delete",  "approve",    "save",   "merge",   "send",   "export",  "pay",
    "purchase", "release",   "upload",  "share",      "invite", "grant",   "revoke", "submit",  "confirm",
    "buy",      "book",      "connect", "disconnect", "remove", "restore", "reset",  "discard", "erase",
    "install",  "uninstall", "create",  "record",     "run",    "execute",
});

constexpr std::string_view peoplePrefix = "People ";
constexpr std::string_view audioNote = " - Audio playing";
constexpr std::size_t mostLabelWords = 3;

std::optional<std::string> activationCategory(const std::string& t) {
  static const Regex keepTags(R"(^keep [0-9]+ tags?$)");
  static const Regex playbackShortcut(R"(^(?:play|pause) keyboard shortcut [a-z]$)");
  if (t == "save tags") return "tag save attempts";
  if (keepTags.matches(t)) return "tag selection attempts";
  if (isOneOf(t, tagEditingTargets)) return "tag editing controls";
  if (isOneOf(t, photoFramingTargets)) return "photo framing controls";
  if (isOneOf(t, mediaNavigationTargets)) return "media navigation";
  if (t.find("scrubber") != std::string::npos) return "media scrubbing";
  if (playbackShortcut.matches(t)) return "playback controls";
  if (isOneOf(t, mediaControlTargets)) return t;
  return std::nullopt;
}

std::optional<std::string> keyboardCategory(const std::string& t) {
  if (t == "cancel" || t.starts_with("cancel · ")) return "cancel";
  if (t == "submit" || t.starts_with("submit · ")) return "submit attempts";
  return std::nullopt;
}

std::string titleOrAppName(const ActivityObservation& observation) {
  return observation.windowTitle.empty() ? observation.appName : observation.windowTitle;
}

std::string contextKey(const ActivityObservation& observation, const std::string& title) {
  return observation.bundleID + "\n" + windowKey(observation) + "\n" + cleanedTitle(title);
}

std::string tagContextKey(const ActivityObservation& observation) {
  return contextKey(observation, observation.windowTitle);
}

std::string groupKey(const ActivityObservation& observation) {
  return contextKey(observation, titleOrAppName(observation));
}

// What the first pass learns about one window: whether tags are edited there, when, the people
// toggled in its tag list, and which editing controls were used.
struct TagContext {
  bool isTagContext = false;
  std::vector<Date> tagTimes;
  std::set<std::string> people;
  std::map<std::string, std::set<Uuid>> controlUses;
};

const std::vector<ActivityInteraction>& interactionsOf(const ActivityObservation& observation) {
  static const std::vector<ActivityInteraction> none;
  return observation.interactions ? *observation.interactions : none;
}

std::map<std::string, TagContext> gatheredTagContexts(const ActivityObservationRefs& observations) {
  std::map<std::string, TagContext> contexts;
  for (const ActivityObservation* observed : observations) {
    const ActivityObservation& observation = *observed;
    TagContext& context = contexts[tagContextKey(observation)];
    for (const auto& interaction : interactionsOf(observation)) {
      const auto category = routineCategory(interaction, "");
      if (category && isOneOf(*category, tagContextCategories)) {
        context.isTagContext = true;
        context.tagTimes.push_back(interaction.timestamp);
      }
      if (interaction.kind == Kind::stateChange && interaction.target.starts_with(peoplePrefix) &&
          isOnOffToggle(interaction)) {
        context.people.insert(interaction.target.substr(peoplePrefix.size()));
      } else if (interaction.kind == Kind::activationAttempt && isEditingControlLabel(interaction.target)) {
        context.controlUses[interaction.target].insert(interaction.id);
      }
    }
  }
  return contexts;
}

bool nearTagEdit(const TagContext& context, Date time) {
  return std::any_of(context.tagTimes.begin(), context.tagTimes.end(),
                     [&](Date tagTime) { return std::fabs(tagTime - time) <= editingSessionSeconds; });
}

std::optional<std::string> tagCategory(const ActivityInteraction& interaction, const TagContext* context) {
  if (!context || !context->isTagContext) return std::nullopt;
  const std::string& target = interaction.target;
  if (!context->people.empty()) {
    if (interaction.kind == Kind::activationAttempt && context->people.contains(target)) {
      return "tag selection attempts";
    }
    if (interaction.kind == Kind::stateChange && target.starts_with(peoplePrefix) &&
        context->people.contains(target.substr(peoplePrefix.size()))) {
      return "tag selection changes";
    }
  }
  if (interaction.kind != Kind::activationAttempt) return std::nullopt;
  if (isEditingControlLabel(target) && nearTagEdit(*context, interaction.timestamp)) return "editing-session controls";
  const auto uses = context->controlUses.find(target);
  if (uses != context->controlUses.end() && uses->second.size() > 1) return "repeated editing control: " + target;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> routineCategory(const ActivityInteraction& interaction, std::string_view context) {
  const std::string t = lowercased(trimmed(interaction.target));
  switch (interaction.kind) {
    case Kind::navigation:
      if (t.starts_with("focused control:")) return "focus changes";
      if (!context.empty() && lowercased(context) == t) return "window navigation";
      return std::nullopt;
    case Kind::activationAttempt:
      return activationCategory(t);
    case Kind::stateChange:
      if (t == "overview" && isOnOffToggle(interaction)) return "section changes";
      return std::nullopt;
    case Kind::selectionChange:
      if (isOneOf(t, selectionTargets)) return "selection changes";
      return std::nullopt;
    case Kind::keyboardAction:
      return keyboardCategory(t);
    case Kind::draft:
    case Kind::clipboardCopy:
    case Kind::clipboardPaste:
    case Kind::contextAfterInteraction:
      return std::nullopt;
  }
  return std::nullopt;
}

bool isEditingControlLabel(std::string_view label) {
  static const Regex pattern(R"(^[\p{L}\p{N} ’'-]{1,40}$)");
  const std::string lowered = lowercased(label);
  const auto words = splitOnWhitespace(lowered);
  if (words.empty() || words.size() > mostLabelWords || isOneOf(words.front(), outcomeVerbs)) return false;
  return pattern.matches(label);
}

bool isOnOffToggle(const ActivityInteraction& interaction) {
  const auto isBit = [](const std::optional<std::string>& state) { return state == "0" || state == "1"; };
  return isBit(interaction.before) && isBit(interaction.after);
}

std::string windowKey(const ActivityObservation& observation) {
  static const Regex windowNumber(R"(^[0-9]+:[0-9]+:-?[0-9]+$)");
  if (!observation.windowID) return observation.id.text();
  const std::string& id = *observation.windowID;
  if (!windowNumber.matches(id)) return id;
  const std::size_t second = id.find(':', id.find(':') + 1);
  return id.substr(0, second);
}

std::string cleanedTitle(std::string_view title) {
  static const Regex memoryNote(R"( - High memory usage - [0-9.,]+ (?:MB|GB))");
  std::string cleaned = memoryNote.replaceAll(title, "");
  std::string result;
  for (std::size_t at = 0;;) {
    const std::size_t found = cleaned.find(audioNote, at);
    result.append(cleaned, at, found == std::string::npos ? std::string::npos : found - at);
    if (found == std::string::npos) break;
    at = found + audioNote.size();
  }
  return result;
}

std::map<Uuid, std::string> routineCategories(const std::vector<ActivityObservation>& observations) {
  return routineCategories(referencesTo(observations));
}

std::map<Uuid, std::string> routineCategories(const ActivityObservationRefs& observations) {
  const auto contexts = gatheredTagContexts(observations);
  std::map<Uuid, std::string> categories;
  for (const ActivityObservation* observed : observations) {
    const ActivityObservation& observation = *observed;
    const auto found = contexts.find(tagContextKey(observation));
    const TagContext* context = found == contexts.end() ? nullptr : &found->second;
    for (const auto& interaction : interactionsOf(observation)) {
      auto category = routineCategory(interaction, observation.windowTitle);
      if (!category) category = tagCategory(interaction, context);
      if (category) categories.emplace(interaction.id, std::move(*category));
    }
  }
  return categories;
}

RoutineGroups routineGroups(const ActivityObservationRefs& observations) {
  const auto categories = routineCategories(observations);
  RoutineGroups groups;
  for (const ActivityObservation* observed : observations) {
    const ActivityObservation& observation = *observed;
    for (const auto& interaction : interactionsOf(observation)) {
      const auto category = categories.find(interaction.id);
      if (category == categories.end()) continue;
      const std::string key = groupKey(observation);
      auto [found, created] = groups.try_emplace(key);
      RoutineGroup& group = found->second;
      if (created) {
        group.representative = &observation;
        group.latest = interaction.timestamp;
      }
      if (!group.interactionIDs.insert(interaction.id).second) continue;
      group.counts[category->second] += 1;
      group.latest = std::max(group.latest, interaction.timestamp);
      const auto& ids = group.observationIDs;
      if (std::find(ids.begin(), ids.end(), observation.id) == ids.end())
        group.observationIDs.push_back(observation.id);
    }
  }
  return groups;
}

std::vector<ActivityRecallEntry> routineEntries(const std::vector<ActivityObservation>& observations) {
  return routineEntries(referencesTo(observations));
}

std::vector<ActivityRecallEntry> routineEntries(const ActivityObservationRefs& observations) {
  const RoutineGroups groups = routineGroups(observations);
  std::vector<ActivityRecallEntry> entries;
  for (const auto& [key, group] : groups) {
    if (auto entry = routineEntry(key, groups)) entries.push_back(std::move(*entry));
  }
  return entries;
}

std::optional<ActivityRecallEntry> routineEntry(const std::string& key, const RoutineGroups& groups) {
  const auto found = groups.find(key);
  if (found == groups.end() || !found->second.representative) return std::nullopt;
  const RoutineGroup& group = found->second;
  const ActivityObservation& representative = *group.representative;

  std::string items;
  for (const auto& [category, count] : group.counts) {
    if (!items.empty()) items += "; ";
    items += category + " ×" + std::to_string(count);
  }
  std::vector<Uuid> ids = group.observationIDs;
  if (ids.size() > maximumObservationIDs) ids.resize(maximumObservationIDs);

  ActivityRecallEntry entry;
  entry.subject = ActivityDisplayText::truncate(cleanedTitle(titleOrAppName(representative)), maximumSubjectCharacters);
  entry.text = ActivityDisplayText::truncate(std::string(textPrefix) + items, maximumTextCharacters);
  entry.kind = std::string(entryKind);
  entry.observationIDs = std::move(ids);
  entry.observedAt = group.latest;
  entry.sourceAppID = representative.bundleID;
  entry.sourceWindowID = windowKey(representative);
  return entry;
}

}  // namespace tessaryn::ActivityRoutinePresentation
