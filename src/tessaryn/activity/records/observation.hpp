#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/capture_diagnostics.hpp"
#include "tessaryn/activity/blocks/capture_method.hpp"
#include "tessaryn/activity/blocks/capture_part.hpp"
#include "tessaryn/activity/blocks/ocr_diagnostics.hpp"
#include "tessaryn/activity/blocks/text_evidence.hpp"
#include "tessaryn/activity/records/capture_cause.hpp"
#include "tessaryn/activity/records/interaction.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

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

  /// The coverage figures a capture may give when it builds an observation.
  struct Coverage {
    std::optional<ActivityCaptureMethod> captureMethod;
    std::optional<std::int64_t> mainTextCharacters;
    std::optional<std::int64_t> navigationTextCharacters;
    std::optional<bool> captureLimited;
    std::optional<std::int64_t> substantiveTextCharacters;
    std::optional<bool> navigationHeavy;
    std::optional<bool> visibleRangeUnavailable;
  };

  /// An observation with the app name cut to its first 100 characters, the window title to 200 and
  /// the text to 2000 (plain prefixes, no mark), the coverage as given and every later field absent.
  static ActivityObservation make(const Uuid& id, Date timestamp, std::string bundleID, std::string_view appName,
                                  std::string_view windowTitle, std::string_view text, const Coverage& coverage = {});

  bool operator==(const ActivityObservation&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityObservation, (),
                      (id, timestamp, bundleID, appName, windowTitle, text, captureMethod, mainTextCharacters,
                       navigationTextCharacters, captureLimited, substantiveTextCharacters, navigationHeavy,
                       visibleRangeUnavailable, interactions, captureCause, windowID, pipelineVersion,
                       interactionCoverage, ocrDiagnostics, textEvidence, sourceReferences, sourceReferencesLimited,
                       captureDiagnostics, capturePart))

}  // namespace tessaryn
