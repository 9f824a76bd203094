#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/synthesis/model_calls.hpp"
#include "tessaryn/activity/synthesis/narrative_prompts.hpp"

namespace tessaryn::testing {

/// The number of "[E" entries in a prompt: the nodes of its packet.
inline std::size_t entriesIn(std::string_view prompt) {
  std::size_t count = 0;
  for (std::size_t at = prompt.find("\n[E"); at != std::string_view::npos; at = prompt.find("\n[E", at + 1)) ++count;
  return count;
}

/// A model that takes prompts up to a number of bytes and of evidence entries and answers memory
/// passes from a script, keeping the prompts it was given (and those it was asked to fit, unless
/// they are too many to keep).
struct ScriptedMemoryModel {
  static constexpr std::size_t unlimited = 1 << 20;
  std::size_t budget = 1 << 20;
  std::size_t maximumEntries = unlimited;
  bool keepsFitted = true;
  std::function<ActivityMemoryDraft(std::string_view prompt, std::size_t call)> answer;
  std::vector<std::string> fitted;
  std::size_t fitCalls = 0;
  std::vector<std::string> prompts;

  ActivityPromptFits fits() {
    return [this](std::string_view prompt, const std::stop_token&) {
      fitCalls += 1;
      if (keepsFitted) fitted.emplace_back(prompt);
      return prompt.size() <= budget && (maximumEntries == unlimited || entriesIn(prompt) <= maximumEntries);
    };
  }

  ActivityMemoryGeneration generate() {
    return [this](std::string_view, std::string_view prompt, const std::stop_token&) {
      prompts.emplace_back(prompt);
      return answer(prompt, prompts.size() - 1);
    };
  }
};

/// A draft with one item per group of `perItem` entries of the prompt, each citing the first entry
/// of its group, in sections of twelve items (as many as a memory holds).
inline ActivityMemoryDraft condensingDraft(std::string_view prompt, std::size_t perItem) {
  ActivityMemoryDraft draft{"Release work", "You worked on the release.", "The release was prepared.", {}, {}, {}, {}};
  const std::size_t entries = entriesIn(prompt);
  for (std::size_t first = 0; first < entries; first += perItem) {
    if (draft.sections.empty() || draft.sections.back().items.size() == 12) {
      draft.sections.push_back({"Topic " + std::to_string(draft.sections.size()), {}});
    }
    draft.sections.back().items.push_back(
        {"Step " + std::to_string(first) + " was reviewed.", {"E" + std::to_string(first)}});
  }
  return draft;
}

}  // namespace tessaryn::testing

namespace tessaryn::testing {

/// A narrative model that takes prompts up to a number of evidence entries, writes claims from a
/// script and supports every claim unless told otherwise, keeping its calls.
struct ScriptedNarrativeModel {
  static constexpr std::size_t unlimited = 1 << 20;
  std::size_t maximumEntries = unlimited;
  std::size_t verifyBudget = 1 << 20;
  std::function<std::vector<ActivityNarrativeDraftClaim>(std::string_view prompt, std::size_t call)> claims;
  std::function<std::vector<std::int64_t>(std::string_view prompt)> support = [](std::string_view) {
    return std::vector<std::int64_t>{0};
  };
  std::size_t fitCalls = 0;
  std::vector<std::string> written;
  std::vector<std::string> verified;

  ActivityPromptFits fits() {
    return [this](std::string_view prompt, const std::stop_token&) {
      fitCalls += 1;
      if (prompt.starts_with(ActivityNarrativeSynthesis::verifyPrompt)) return prompt.size() <= verifyBudget;
      return maximumEntries == unlimited || entriesIn(prompt) <= maximumEntries;
    };
  }
  ActivityNarrativeWriting write() {
    return [this](std::string_view, std::string_view prompt, const std::stop_token&) {
      written.emplace_back(prompt);
      return claims(prompt, written.size() - 1);
    };
  }
  ActivityNarrativeVerification verify() {
    return [this](std::string_view, std::string_view prompt, const std::stop_token&) {
      verified.emplace_back(prompt);
      return support(prompt);
    };
  }
};

/// The evidence text of the entry at `position` of a prompt: the line after its heading.
inline std::string_view entryText(std::string_view prompt, std::size_t position) {
  const std::size_t heading = prompt.find("[E" + std::to_string(position) + "] ");
  if (heading == std::string_view::npos) return {};
  const std::size_t start = prompt.find('\n', heading) + 1;
  const std::size_t end = prompt.find('\n', start);
  return prompt.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

/// One claim per pair of entries of the prompt, citing both (or the last one alone) and naming the
/// first one's text.
inline std::vector<ActivityNarrativeDraftClaim> pairingClaims(std::string_view prompt) {
  std::vector<ActivityNarrativeDraftClaim> claims;
  const std::size_t entries = entriesIn(prompt);
  for (std::size_t first = 0; first < entries; first += 2) {
    std::vector<std::string> ids = {"E" + std::to_string(first)};
    if (first + 1 < entries) ids.push_back("E" + std::to_string(first + 1));
    claims.push_back({"The discussion reported: " + std::string(entryText(prompt, first)), ids});
  }
  return claims;
}

}  // namespace tessaryn::testing
