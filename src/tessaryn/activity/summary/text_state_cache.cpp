#include "tessaryn/activity/summary/text_state_cache.hpp"

#include <algorithm>
#include <charconv>

#include "tessaryn/activity/text/sentences.hpp"
#include "tessaryn/activity/text/statement_checks.hpp"
#include "tessaryn/activity/text/useful_statement.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

std::string decimal(double value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

std::string windowKeyOf(const ActivityObservation& observation) {
  return observation.bundleID + "\n" + observation.windowID.value_or("") + "\n" + observation.windowTitle;
}

std::string contextKeyOf(const ActivityObservation& observation, const std::string& windowKey) {
  std::vector<std::string> ids = observation.sourceReferenceIDs();
  std::sort(ids.begin(), ids.end());
  std::string key = windowKey + "\n";
  for (std::size_t index = 0; index < ids.size(); ++index) {
    if (index > 0) key += ',';
    key += ids[index];
  }
  return key;
}

std::string partLabelOf(const ActivityObservation& observation) {
  if (!observation.capturePart) return "whole";
  return std::to_string(observation.capturePart->index) + "/" + std::to_string(observation.capturePart->count);
}

std::string signatureOf(const ActivityTextBlock& block) {
  std::string bounds = "unknown";
  if (block.bounds) {
    bounds = decimal(block.bounds->x) + "," + decimal(block.bounds->y) + "," + decimal(block.bounds->width) + "," +
             decimal(block.bounds->height);
  }
  const auto& context = block.documentContext;
  const std::string fragment =
      block.fragment ? std::to_string(block.fragment->index) + "/" + std::to_string(block.fragment->count) : "whole";
  return std::string(caseName(block.source)) + "|" + std::to_string(static_cast<int>(block.region)) + "|" +
         std::to_string(block.group) + "|" + bounds + "|" + (context ? context->id : "") + "|" +
         (context ? context->title : "") + "|" + (context ? context->locator.value_or("") : "") + "|" +
         (block.confidence ? decimal(*block.confidence) : "") + "|" + fragment;
}

std::string coverageOf(const ActivityObservation& observation) {
  const char* main = observation.mainTextCharacters == 0 ? "no-main" : "main-eligible";
  const char* substantive = observation.substantiveTextCharacters.value_or(0) > 0 ? "substantive" : "no-substantive";
  const char* heavy = !observation.navigationHeavy ? "unknown" : *observation.navigationHeavy ? "heavy" : "light";
  return std::string(main) + "|" + substantive + "|" + heavy;
}

bool isIncomplete(const ActivityObservation& observation, const ActivityTextEvidence& evidence) {
  if (evidence.incomplete || observation.visibleRangeUnavailable.value_or(false) ||
      observation.captureLimited.value_or(false)) {
    return true;
  }
  const auto& diagnostics = observation.captureDiagnostics;
  return diagnostics && (!diagnostics->reasons.empty() || diagnostics->knownOmittedCharacters > 0 ||
                         diagnostics->unknownCoverageGaps > 0 || diagnostics->ocrRejectedLines > 0);
}

bool isNavigationDriven(const ActivityObservation& observation) {
  if (observation.captureCause == ActivityCaptureCause::navigation) return true;
  if (!observation.interactions) return false;
  return std::any_of(observation.interactions->begin(), observation.interactions->end(), [](const auto& interaction) {
    return interaction.kind == ActivityInteraction::Kind::navigation &&
           !interaction.target.starts_with("Focused control:");
  });
}

bool readsAsStatements(const ActivityTextBlock& block) {
  if (block.region == ActivityContentRegion::navigation) return true;
  const auto sentences = ActivityFactualChecks::sentences(block.text);
  return !sentences.empty() && std::all_of(sentences.begin(), sentences.end(), [](std::string_view sentence) {
    return ActivityFactualChecks::isRetainableStatement(sentence) && ActivityRecall::isUsefulStatement(sentence);
  });
}

std::vector<std::size_t> allPositions(std::size_t count) {
  std::vector<std::size_t> positions(count);
  for (std::size_t index = 0; index < count; ++index) positions[index] = index;
  return positions;
}

// Every block that is not among the selected ones repeats an earlier capture.
void countRepeated(ActivityTextStateCache::Selection& selection, const std::vector<ActivityTextBlock>& blocks) {
  std::size_t next = 0;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    if (next < selection.indices.size() && selection.indices[next] == index) {
      next += 1;
      continue;
    }
    selection.repeatedBlocks += 1;
    selection.repeatedCharacters += static_cast<std::int64_t>(characterCount(blocks[index].text));
  }
}

}  // namespace

ActivityTextStateCache::Selection ActivityTextStateCache::select(const ActivityObservation& observation) {
  const std::string windowKey = windowKeyOf(observation);
  const bool navigationDriven = isNavigationDriven(observation);
  if (!observation.textEvidence) {
    noteCaptureWithoutText(windowKey, navigationDriven);
    return {};
  }

  const ActivityTextEvidence& evidence = *observation.textEvidence;
  const auto& blocks = evidence.blocks;
  const std::string contextKey = contextKeyOf(observation, windowKey);
  const std::string stateKey = contextKey + "\n" + partLabelOf(observation);
  Selection selection;
  selection.returnedToContext = active_ && *active_ != contextKey;
  const auto found = states_.find(stateKey);
  const State* previous = found == states_.end() ? nullptr : &found->second;
  const bool fresh = startsAfresh(observation, previous, navigationDriven || selection.returnedToContext);
  active_ = contextKey;
  activeWindow_ = windowKey;

  State state = stateOf(observation, evidence);
  selection.indices = fresh ? allPositions(blocks.size()) : newPositions(*previous, state, blocks);
  store(stateKey, std::move(state));
  countRepeated(selection, blocks);
  return selection;
}

void ActivityTextStateCache::noteCaptureWithoutText(const std::string& windowKey, bool navigationDriven) {
  if (navigationDriven) {
    reset();
  } else if (activeWindow_ && *activeWindow_ != windowKey) {
    active_ = "interaction:" + windowKey;
    activeWindow_ = windowKey;
  }
}

bool ActivityTextStateCache::startsAfresh(const ActivityObservation& observation, const State* previous,
                                          bool contextLeft) {
  return !observation.windowID || contextLeft || !previous ||
         observation.timestamp - previous->timestamp > forgetSeconds || observation.timestamp < previous->timestamp;
}

ActivityTextStateCache::State ActivityTextStateCache::stateOf(const ActivityObservation& observation,
                                                              const ActivityTextEvidence& evidence) {
  State state;
  for (const auto& block : evidence.blocks) {
    state.structure.push_back(signatureOf(block));
    state.order.push_back(state.structure.back() + "|" + block.text);
  }
  state.coverage = coverageOf(observation);
  state.incomplete = isIncomplete(observation, evidence);
  state.timestamp = observation.timestamp;
  return state;
}

std::vector<std::size_t> ActivityTextStateCache::newPositions(const State& previous, const State& current,
                                                              const std::vector<ActivityTextBlock>& blocks) {
  if (previous.order == current.order && previous.incomplete == current.incomplete &&
      previous.coverage == current.coverage) {
    return {};
  }
  const bool sameLayout =
      !current.incomplete && !previous.incomplete && previous.structure == current.structure &&
      previous.coverage == current.coverage &&
      std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.bounds && !block.fragment; });
  if (!sameLayout) return allPositions(blocks.size());
  std::vector<std::size_t> changed;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    if (current.order[index] != previous.order[index]) changed.push_back(index);
  }
  const bool statements =
      std::all_of(changed.begin(), changed.end(), [&](std::size_t index) { return readsAsStatements(blocks[index]); });
  return statements ? changed : allPositions(blocks.size());
}

void ActivityTextStateCache::reset() {
  states_.clear();
  active_.reset();
  activeWindow_.reset();
}

void ActivityTextStateCache::store(const std::string& key, State state) {
  if (!states_.contains(key) && states_.size() >= maximumStates) {
    const auto earliest = std::min_element(states_.begin(), states_.end(), [](const auto& a, const auto& b) {
      return a.second.timestamp < b.second.timestamp;
    });
    states_.erase(earliest);
  }
  states_[key] = std::move(state);
}

}  // namespace tessaryn
