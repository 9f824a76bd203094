#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/capture_diagnostics.hpp"
#include "tessaryn/activity/blocks/capture_limits.hpp"
#include "tessaryn/activity/blocks/capture_method.hpp"
#include "tessaryn/activity/blocks/capture_part.hpp"
#include "tessaryn/activity/blocks/ocr_diagnostics.hpp"
#include "tessaryn/activity/blocks/text_evidence.hpp"
#include "tessaryn/activity/policy/preferences.hpp"
#include "tessaryn/activity/records/capture_cause.hpp"
#include "tessaryn/activity/records/interaction.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// The coverage figures a capture may give when it builds an observation.
struct ActivityObservationCoverage {
  std::optional<ActivityCaptureMethod> captureMethod{};
  std::optional<std::int64_t> mainTextCharacters{};
  std::optional<std::int64_t> navigationTextCharacters{};
  std::optional<bool> captureLimited{};
  std::optional<std::int64_t> substantiveTextCharacters{};
  std::optional<bool> navigationHeavy{};
  std::optional<bool> visibleRangeUnavailable{};
};

/// One captured sample of the frontmost window. The first six fields are always present; an
/// optional field holding false, zero or an empty list is present, and several rules test
/// presence rather than content. Decoding takes values as they stand, without the cuts of `make`.
struct ActivityObservation {
  Uuid id;
  Date timestamp;
  std::string bundleID;     ///< Never cut.
  std::string appName;      ///< At most 100 characters when made here.
  std::string windowTitle;  ///< At most 200 characters when made here.
  std::string text;         ///< At most 2000 characters when made here.
  std::optional<ActivityCaptureMethod> captureMethod;
  std::optional<std::int64_t> mainTextCharacters;
  std::optional<std::int64_t> navigationTextCharacters;
  std::optional<bool> captureLimited;  ///< The capture was cut short by one of its limits.
  std::optional<std::int64_t> substantiveTextCharacters;
  std::optional<bool> navigationHeavy;
  std::optional<bool> visibleRangeUnavailable;
  std::optional<std::vector<ActivityInteraction>> interactions;
  std::optional<ActivityCaptureCause> captureCause;
  std::optional<std::string> windowID;  ///< Identity key of the captured window.
  std::optional<std::int64_t> pipelineVersion;
  /// The recorder's sentence on the limits of interaction capture.
  std::optional<std::string> interactionCoverage;
  std::optional<ActivityOCRDiagnostics> ocrDiagnostics;
  std::optional<ActivityTextEvidence> textEvidence;
  std::optional<std::vector<ActivitySourceReference>> sourceReferences;
  std::optional<bool> sourceReferencesLimited;
  std::optional<ActivityCaptureDiagnostics> captureDiagnostics;
  std::optional<ActivityCapturePart> capturePart;  ///< This record's place in a partitioned capture.

  static constexpr std::int64_t maximumAppNameCharacters = 100;
  static constexpr std::int64_t maximumWindowTitleCharacters = 200;
  static constexpr std::int64_t maximumInteractions = 12;
  static constexpr std::int64_t maximumWindowIDCharacters = 100;
  static constexpr std::int64_t maximumCoverageCharacters = 400;
  static constexpr std::int64_t maximumSourceReferences = 4;

  using Coverage = ActivityObservationCoverage;

  /// An observation with the app name cut to its first 100 characters, the window title to 200 and
  /// the text to 2000 (plain prefixes, no mark), the coverage as given and every later field absent.
  static ActivityObservation make(const Uuid& id, Date timestamp, std::string bundleID, std::string_view appName,
                                  std::string_view windowTitle, std::string_view text, const Coverage& coverage = {});

  /// Tells a repeated sample from a new one: the app, title and text, the evidence blocks, the
  /// source reference IDs and the interaction IDs, joined by line feeds and commas without escaping.
  std::string signature() const;

  /// False only for a legacy observation, captured before its coverage was classified.
  bool hasClassifiedCoverage() const;

  /// The `id` of each source reference in stored order.
  std::vector<std::string> sourceReferenceIDs() const;

  /// Applies preferences that changed since the capture: sources and blocks of an application that
  /// is no longer allowed go, blocks of a method that is switched off go (the text is rebuilt from
  /// what remains), and interactions are kept by kind only while their switches are on. Clipboard
  /// payloads and drafts need input capture too; an interaction 60 s or more from `now` goes. An
  /// absent list stays absent; no other field changes.
  void applyPreferences(const ActivityPreferences& preferences, Date now);

  /// Removes drafts and clipboard interactions an hour old or older; the list stays present.
  void removeExpiredInputInteractions(Date now);

  /// Empties the text and title and drops interactions, window identity, evidence, sources and
  /// diagnostics; identity, app, method, counters, cause, versions and capture part stay.
  void removeRawContent();

  /// Whether the interactions, window ID and coverage sentence keep their record limits.
  bool interactionFieldsWithinLimits() const;

  /// "Main-content characters: <count>; navigation characters: <navigation>" and a line feed.
  std::string contentCoverageLine(std::int64_t mainCharacters) const;
  /// "Body-like characters: <count>; navigation-heavy: yes|no" and a line feed.
  std::string bodyCoverageLine(std::int64_t substantiveCharacters) const;

  /// The characters of `text` and of every evidence block.
  std::int64_t capturedCharacters() const;

  /// The joined text of the evidence blocks when there is evidence, else `text`.
  std::string evidenceText() const;

  /// Drops evidence blocks from the end, counting each as omitted, until the observation's compact
  /// sorted-key JSON is at most `limit` bytes or no block is left; a dropped block is a finding that
  /// marks the capture limited (`isCaptureLimited`), and each drop rebuilds the text from the
  /// remaining blocks. The result may still be larger than `limit`.
  void shrinkToFit(std::int64_t limit);

  /// The UTF-8 bytes of `text`, the encoded evidence and the encoded source references (which
  /// count nothing when they cannot be encoded); the largest integer when the evidence cannot be.
  std::int64_t estimatedPayloadBytes() const;

  bool operator==(const ActivityObservation&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityObservation, (),
                      (id, timestamp, bundleID, appName, windowTitle, text, captureMethod, mainTextCharacters,
                       navigationTextCharacters, captureLimited, substantiveTextCharacters, navigationHeavy,
                       visibleRangeUnavailable, interactions, captureCause, windowID, pipelineVersion,
                       interactionCoverage, ocrDiagnostics, textEvidence, sourceReferences, sourceReferencesLimited,
                       captureDiagnostics, capturePart))

/// The application name of each observation, in order and with repeats.
std::vector<std::string> appNamesOf(const std::vector<ActivityObservation>& observations);

}  // namespace tessaryn
