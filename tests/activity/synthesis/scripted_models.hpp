#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/synthesis/model_calls.hpp"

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
  std::size_t budget = 1 << 20;
  std::size_t maximumEntries = 1 << 20;
  bool keepsFitted = true;
  std::function<ActivityMemoryDraft(std::string_view prompt, std::size_t call)> answer;
  std::vector<std::string> fitted;
  std::size_t fitCalls = 0;
  std::vector<std::string> prompts;

  ActivityPromptFits fits() {
    return [this](std::string_view prompt, std::stop_token) {
      fitCalls += 1;
      if (keepsFitted) fitted.emplace_back(prompt);
      return prompt.size() <= budget && entriesIn(prompt) <= maximumEntries;
    };
  }

  ActivityMemoryGeneration generate() {
    return [this](std::string_view, std::string_view prompt, std::stop_token) {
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
