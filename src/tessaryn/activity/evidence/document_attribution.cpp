#include "tessaryn/activity/evidence/document_attribution.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityDocumentAttribution {
namespace {

using Role = ActivitySourceReference::LocationRole;

// A place that shows the statement: a block, or (when no block holds it) the observation itself.
struct Place {
  const ActivityObservation* observation = nullptr;
  const ActivityTextBlock* block = nullptr;
};

// How references are matched to a document.
enum class Identity { locator, context, window };

struct Document {
  Identity kind = Identity::window;
  std::string identity{};
  std::string title{};
  bool conversation = false;
  bool ambiguous = false;  ///< The observation shows several documents and the place none of them.
};

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::vector<Place> namedBlocks(const std::vector<Uuid>& blockIDs, const ActivityObservationRefs& observations) {
  const std::set<Uuid> wanted(blockIDs.begin(), blockIDs.end());
  std::vector<Place> places;
  for (const ActivityObservation* observation : observations) {
    if (!observation->textEvidence) continue;
    for (const auto& block : observation->textEvidence->blocks) {
      if (wanted.contains(block.id)) places.push_back({observation, &block});
    }
  }
  return places;
}

bool payloadHolds(const ActivityObservation& observation, std::string_view text) {
  if (!observation.interactions) return false;
  return std::any_of(observation.interactions->begin(), observation.interactions->end(),
                     [&](const auto& interaction) { return interaction.payload && holds(*interaction.payload, text); });
}

std::vector<Place> placesShowing(std::string_view text, const ActivityObservationRefs& observations) {
  std::vector<Place> places;
  for (const ActivityObservation* observation : observations) {
    bool inBlock = false;
    if (observation->textEvidence) {
      for (const auto& block : observation->textEvidence->blocks) {
        if (!holds(block.text, text)) continue;
        places.push_back({observation, &block});
        inBlock = true;
      }
    }
    if (!inBlock && (holds(observation->evidenceText(), text) || payloadHolds(*observation, text))) {
      places.push_back({observation, nullptr});
    }
  }
  return places;
}

std::optional<std::string> documentLocatorOf(const std::optional<std::string>& locator) {
  if (!locator) return std::nullopt;
  const auto normalized = ActivitySourceReference::normalizedLocator(*locator);
  if (!normalized) return std::nullopt;
  return ActivitySourceReference::documentLocator(*normalized);
}

std::string windowTitleOf(const ActivityObservation& observation) {
  const std::string title = collapsedWhitespace(observation.windowTitle);
  return title.empty() ? collapsedWhitespace(observation.appName) : title;
}

Document windowDocument(const ActivityObservation& observation) {
  const std::string window = observation.windowID.value_or(observation.windowTitle);
  return {.kind = Identity::window,
          .identity = "window:" + observation.bundleID + "|" + window,
          .title = windowTitleOf(observation)};
}

// The one document that the observation's references name, preferring documents to embedded
// content; ambiguous when several of the preferred kind are named.
Document referencedDocument(const ActivityObservation& observation) {
  std::map<std::string, std::string> observed;
  std::map<std::string, std::string> embedded;
  for (const auto& reference : observation.sourceReferences.value_or(std::vector<ActivitySourceReference>{})) {
    const auto locator = documentLocatorOf(reference.locator);
    if (!locator) continue;
    const Role role = reference.derivedLocationRole();
    if (role == Role::observedDocument) observed.try_emplace(*locator, reference.title);
    if (role == Role::embeddedContext) embedded.try_emplace(*locator, reference.title);
  }
  const auto& preferred = observed.empty() ? embedded : observed;
  if (preferred.empty()) return windowDocument(observation);
  if (preferred.size() > 1) return {.ambiguous = true};
  return {.kind = Identity::locator, .identity = preferred.begin()->first, .title = preferred.begin()->second};
}

Document documentOf(const Place& place) {
  Document document;
  if (place.block && place.block->documentContext) {
    const ActivityDocumentContext& context = *place.block->documentContext;
    const auto locator = documentLocatorOf(context.locator);
    document = {.kind = locator ? Identity::locator : Identity::context,
                .identity = locator ? *locator : "document:" + context.id,
                .title = collapsedWhitespace(context.title)};
  } else {
    document = referencedDocument(*place.observation);
  }
  if (document.title.empty()) document.title = windowTitleOf(*place.observation);
  document.conversation = ActivityDocumentContext::isConversationApp(place.observation->bundleID);
  return document;
}

bool namesDocument(const ActivitySourceReference& reference, const Document& document) {
  if (document.kind == Identity::locator) return documentLocatorOf(reference.locator) == document.identity;
  // A document without an address is named only by a search hint under its title.
  return reference.kind == ActivitySourceReference::Kind::searchHint &&
         reference.title ==
             ActivityDisplayText::truncate(document.title, ActivitySourceReference::maximumTitleCharacters);
}

std::vector<std::string> referencesNaming(const Document& document, const std::vector<Place>& places) {
  std::set<std::string> ids;
  std::set<const ActivityObservation*> visited;
  for (const Place& place : places) {
    if (!visited.insert(place.observation).second || !place.observation->sourceReferences) continue;
    for (const auto& reference : *place.observation->sourceReferences) {
      if (namesDocument(reference, document)) ids.insert(reference.id);
    }
  }
  std::vector<std::string> sorted(ids.begin(), ids.end());
  if (sorted.size() > maximumReferenceIDs) sorted.resize(maximumReferenceIDs);
  return sorted;
}

std::string labelOf(const Document& document) {
  const std::string_view suffix = document.conversation ? conversationSuffix : documentSuffix;
  const auto room = maximumSubjectCharacters - static_cast<std::int64_t>(characterCount(suffix));
  std::string title = document.title.empty() ? std::string("Untitled") : document.title;
  return ActivityDisplayText::truncate(title, room) + std::string(suffix);
}

}  // namespace

ActivityStatementSource source(std::string_view text, const std::optional<std::vector<Uuid>>& sourceBlockIDs,
                               const ActivityObservationRefs& observations) {
  const std::string_view statement = trimmed(text);
  std::vector<Place> places;
  if (sourceBlockIDs && !sourceBlockIDs->empty()) places = namedBlocks(*sourceBlockIDs, observations);
  if (places.empty() && !statement.empty()) places = placesShowing(statement, observations);
  if (places.empty()) return {.subject = std::string(unverifiedSource)};

  const Document single = documentOf(places.front());
  for (const Place& place : places) {
    const Document document = documentOf(place);
    const bool another = single.kind != document.kind || single.identity != document.identity;
    if (document.ambiguous || another) return {.subject = std::string(multipleSources)};
  }
  return {.subject = labelOf(single),
          .documentID = single.identity,
          .sourceReferenceIDs = referencesNaming(single, places)};
}

}  // namespace tessaryn::ActivityDocumentAttribution
