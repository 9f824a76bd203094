#include "tessaryn/activity/blocks/capture_diagnostics.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "tessaryn/activity/blocks/capture_metrics.hpp"
#include "tessaryn/activity/blocks/capture_reason.hpp"
#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {
namespace {

TEST(ActivityCaptureDiagnostics, ListsAGapOnceAndCountsEveryUnmeasuredOne) {
  ActivityCaptureDiagnostics diagnostics;
  EXPECT_FALSE(diagnostics.hasCoverageGaps());
  for (int time = 0; time < 3; ++time) diagnostics.record(ActivityCaptureGap::unreadableChildren, true);
  diagnostics.record(ActivityCaptureGap::watchdog, false);
  EXPECT_EQ(diagnostics.reasons,
            (std::vector<ActivityCaptureGap>{ActivityCaptureGap::unreadableChildren, ActivityCaptureGap::watchdog}));
  EXPECT_EQ(diagnostics.unknownCoverageGaps, 3);
  EXPECT_TRUE(diagnostics.hasCoverageGaps());
}

TEST(ActivityCaptureDiagnostics, ChecksEveryFigureAtItsBounds) {
  using Change = std::function<void(ActivityCaptureDiagnostics&)>;
  struct Case {
    const char* name;
    Change change;
    bool valid;
  };
  const Case cases[] = {
      {"counter at maximum", [](auto& d) { d.visitedNodes = 100000000; }, true},
      {"counter past maximum", [](auto& d) { d.fragmentCharacters = 100000001; }, false},
      {"negative counter", [](auto& d) { d.elapsedMilliseconds = -1; }, false},
      {"missing parts at maximum", [](auto& d) { d.missingCaptureParts = 65536; }, true},
      {"missing parts past maximum", [](auto& d) { d.missingCaptureParts = 65537; }, false},
      {"OCR time past maximum", [](auto& d) { d.ocrMilliseconds = 100000001; }, false},
      {"negative accepted characters", [](auto& d) { d.ocrAcceptedCharacters = -1; }, false},
      {"zero peak", [](auto& d) { d.residentBytesPeak = 0; }, true},
      {"negative peak", [](auto& d) { d.residentBytesPeak = -1; }, false},
      {"negative baseline", [](auto& d) { d.residentBytesBefore = -1; }, false},
      {"repeated gap", [](auto& d) { d.reasons = {ActivityCaptureGap::watchdog, ActivityCaptureGap::watchdog}; },
       false},
  };
  EXPECT_TRUE(ActivityCaptureDiagnostics{}.isValid());
  for (const auto& [name, change, valid] : cases) {
    ActivityCaptureDiagnostics diagnostics;
    change(diagnostics);
    EXPECT_EQ(diagnostics.isValid(), valid) << name;
  }
}

TEST(ActivityCaptureDiagnostics, SummarisesTheEmptyCaptureInTwoLines) {
  EXPECT_EQ(ActivityCaptureDiagnostics{}.summary(),
            "Accessibility scan: 0 ms · 0 nodes · 0 child pages\n"
            "Retained Accessibility text: 0 characters · 0 UTF-8 bytes");
}

TEST(ActivityCaptureDiagnostics, SummarisesEveryFigureThatIsThere) {
  ActivityCaptureDiagnostics diagnostics;
  diagnostics.elapsedMilliseconds = 12;
  diagnostics.residentBytesPeak = 2047;
  diagnostics.reasons = {ActivityCaptureGap::watchdog, ActivityCaptureGap::sourceChanged};
  diagnostics.unknownCoverageGaps = 2;
  diagnostics.knownOmittedCharacters = 40;
  diagnostics.ocrRejectedLines = 1;
  diagnostics.fragmentCharacters = 300;
  diagnostics.missingCaptureParts = 0;
  diagnostics.partitionMilliseconds = 0;
  diagnostics.ocrMilliseconds = 90;
  EXPECT_EQ(diagnostics.summary(),
            "Accessibility scan: 12 ms · 0 nodes · 0 child pages\n"
            "Retained Accessibility text: 0 characters · 0 UTF-8 bytes\n"
            "Helper memory sampled peak: 1 KiB · baseline unavailable\n"
            "Coverage gaps: watchdog, sourceChanged\n"
            "2 unmeasured gaps; missing text cannot be counted\n"
            "Known omitted text: 40 characters\n"
            "OCR quality filter rejected 1 lines\n"
            "300 characters retained as statement continuations\n"
            "Partitioning: 0 ms\n"
            "OCR: 90 ms · 0 accepted characters");
}

TEST(ActivityCaptureDiagnostics, WritesNoNegativeGrowth) {
  ActivityCaptureDiagnostics diagnostics;
  diagnostics.residentBytesPeak = 10240;
  diagnostics.residentBytesBefore = 20480;
  diagnostics.missingCaptureParts = 3;
  EXPECT_EQ(diagnostics.summary(),
            "Accessibility scan: 0 ms · 0 nodes · 0 child pages\n"
            "Retained Accessibility text: 0 characters · 0 UTF-8 bytes\n"
            "Helper memory sampled peak: 10 KiB · growth: 0 KiB\n"
            "Delivery interrupted: 3 capture parts are missing");
}

TEST(ActivityCaptureMetrics, SummarisesInOneLine) {
  ActivityCaptureMetrics metrics;
  EXPECT_EQ(metrics.summary(),
            "Checked 0 nodes · 0 text candidates · 0 readable · 0 subtrees skipped · 0 without visibility");
  metrics.mainTextCharacters = 420;
  metrics.navigationTextCharacters = 35;
  metrics.substantiveTextCharacters = 380;
  metrics.navigationHeavy = false;
  metrics.visitedNodes = 312;
  metrics.textCandidates = 40;
  metrics.readableNodes = 22;
  metrics.skippedSubtrees = 3;
  metrics.bounded = true;
  EXPECT_EQ(metrics.summary(),
            "Main content: 420 characters · navigation: 35 · Body-like text: 380 characters · Checked 312 nodes · "
            "40 text candidates · 22 readable · 3 subtrees skipped · 0 without visibility · coverage incomplete");
}

TEST(ActivityCaptureMetrics, SummarisesOptionalFiguresOnlyWhenTheyCount) {
  ActivityCaptureMetrics metrics;
  metrics.navigationTextCharacters = 9;  // without main-content figures nothing of either is written
  metrics.unmappedTextNodes = 0;
  metrics.navigationHeavy = true;
  metrics.scanDiagnostics = ActivityCaptureDiagnostics{};
  metrics.scanDiagnostics->elapsedMilliseconds = 7;
  metrics.scanDiagnostics->unknownCoverageGaps = 2;
  EXPECT_EQ(metrics.summary(),
            "Navigation-heavy sample · Checked 0 nodes · 0 text candidates · 0 readable · 0 subtrees skipped · 0 "
            "without visibility · scan: 7 ms · uncounted gaps: 2");
  metrics.navigationTextCharacters.reset();
  metrics.mainTextCharacters = 5;
  metrics.unmappedTextNodes = 1;
  EXPECT_EQ(metrics.summary(),
            "Main content: 5 characters · navigation: 0 · Navigation-heavy sample · 1 text regions without a "
            "verified viewport range · Checked 0 nodes · 0 text candidates · 0 readable · 0 subtrees skipped · 0 "
            "without visibility · scan: 7 ms · uncounted gaps: 2");
}

TEST(ActivityCaptureReason, EveryCaseHasASentenceAndItsNameReadsBack) {
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<ActivityCaptureReason>>([](auto descriptor) {
    EXPECT_FALSE(message(descriptor.value).empty()) << descriptor.name;
    EXPECT_EQ(caseNamed<ActivityCaptureReason>(descriptor.name), descriptor.value);
  });
  EXPECT_EQ(message(ActivityCaptureReason::ocrWaiting), "OCR fallback waits at least 30 seconds between images");
  EXPECT_FALSE(caseNamed<ActivityCaptureReason>("Capturing"));
}

}  // namespace
}  // namespace tessaryn
