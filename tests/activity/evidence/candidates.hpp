#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn::testing {

/// The observation that the candidates of one source share.
inline const Uuid& sharedObservation() {
  static const Uuid id = Uuid::random();
  return id;
}

/// A candidate of the one test source: same app, subject and observation.
inline ActivityExcerptCandidate candidate(std::string id, std::string text,
                                          std::optional<std::string> evidenceKind = std::nullopt,
                                          std::string bundleID = "com.example.editor") {
  ActivityExcerptCandidate candidate;
  candidate.id = std::move(id);
  candidate.detail.text = std::move(text);
  candidate.detail.sourceObservationIDs = {sharedObservation()};
  candidate.detail.evidenceKind = std::move(evidenceKind);
  candidate.subject = "Release plan · document unverified";
  candidate.appName = "Editor";
  candidate.bundleID = std::move(bundleID);
  candidate.windowID = "doc-1";
  return candidate;
}

}  // namespace tessaryn::testing
