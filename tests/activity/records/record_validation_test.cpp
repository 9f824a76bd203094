#include "tessaryn/activity/records/record_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

const Date start = Date::fromSecondsSince1970(1'700'000'000);

ActivityObservation observationAt(double seconds) {
  ActivityObservation observation;
  observation.id = Uuid::random();
  observation.timestamp = start + seconds;
  observation.bundleID = "com.apple.Notes";
  observation.appName = "Notes";
  observation.windowTitle = "List";
  observation.text = "Milk";
  return observation;
}

ActivitySegment segmentOf(std::size_t count) {
  std::vector<ActivityObservation> observations;
  observations.reserve(count);
  for (std::size_t index = 0; index < count; ++index) observations.push_back(observationAt(static_cast<double>(index)));
  return ActivitySegment::make(Uuid::random(), observations);
}

ActivitySourceReference referenceSeenIn(const ActivityObservation& observation, const std::string& page) {
  ActivitySourceReference reference;
  reference.kind = ActivitySourceReference::Kind::web;
  reference.appID = observation.bundleID;
  reference.title = "Page";
  reference.locator = "https://example.com/" + page;
  reference.id = ActivitySourceReference::makeID(reference.kind, reference.appID, *reference.locator);
  reference.firstObservedAt = reference.lastObservedAt = observation.timestamp;
  reference.observationIDs = {observation.id};
  return reference;
}

ActivityInteraction interactionAt(Date timestamp) {
  ActivityInteraction interaction;
  interaction.id = Uuid::random();
  interaction.timestamp = timestamp;
  interaction.target = "Send";
  return interaction;
}

/// The message of the refusal, or "" when the segment passes.
std::string refusal(const ActivitySegment& segment, std::optional<std::int64_t> encodedBytes = std::nullopt) {
  try {
    ActivityRecordValidation::validate(segment, encodedBytes);
    return "";
  } catch (const ActivityRecordValidationError& error) {
    return error.what();
  } catch (const TessarynError& error) {
    return error.message();
  }
}

using Change = std::function<void(ActivitySegment&)>;

struct Case {
  const char* name;
  std::size_t observations;
  Change change;
  const char* message;  ///< Empty for a segment that passes.
};

void expectCases(const std::vector<Case>& cases) {
  for (const auto& [name, observations, change, message] : cases) {
    ActivitySegment segment = segmentOf(observations);
    change(segment);
    EXPECT_EQ(refusal(segment), message) << name;
  }
}

ActivityObservation& second(ActivitySegment& segment) { return segment.observations.at(1); }

TEST(ActivityRecordValidation, HoldsEveryFieldLimitAtItsMaximum) {
  const auto text = [](std::size_t count) { return std::string(count, 'x'); };
  expectCases({
      {"64 observations", 64, [](auto&) {}, ""},
      {"65 observations", 65, [](auto&) {}, "Activity observation count exceeds its limit (65; maximum 64)."},
      {"text at its limit", 2, [&](auto& s) { second(s).text = text(2000); }, ""},
      {"text past its limit", 2, [&](auto& s) { second(s).text = text(2001); },
       "Activity observation 2 text characters exceeds its limit (2001; maximum 2000)."},
      {"app name", 2, [&](auto& s) { second(s).appName = text(100); }, ""},
      {"app name past", 2, [&](auto& s) { second(s).appName = text(101); },
       "Activity observation 2 app-name characters exceeds its limit (101; maximum 100)."},
      {"window title", 2, [&](auto& s) { second(s).windowTitle = text(200); }, ""},
      {"window title past", 2, [&](auto& s) { second(s).windowTitle = text(201); },
       "Activity observation 2 window-title characters exceeds its limit (201; maximum 200)."},
      {"app ID", 2, [&](auto& s) { second(s).bundleID = text(255); }, ""},
      {"app ID past", 2, [&](auto& s) { second(s).bundleID = text(256); },
       "Activity observation 2 app-ID characters exceeds its limit (256; maximum 255)."},
      {"window ID", 2, [&](auto& s) { second(s).windowID = text(100); }, ""},
      {"window ID past", 2, [&](auto& s) { second(s).windowID = text(101); },
       "Activity observation 2 window-ID characters exceeds its limit (101; maximum 100)."},
      {"coverage", 2, [&](auto& s) { second(s).interactionCoverage = text(400); }, ""},
      {"coverage past", 2, [&](auto& s) { second(s).interactionCoverage = text(401); },
       "Activity observation 2 coverage characters exceeds its limit (401; maximum 400)."},
      {"interactions", 2, [](auto& s) { second(s).interactions = std::vector(12, interactionAt(second(s).timestamp)); },
       ""},
      {"interactions past", 2,
       [](auto& s) { second(s).interactions = std::vector(13, interactionAt(second(s).timestamp)); },
       "Activity observation 2 interaction count exceeds its limit (13; maximum 12)."},
      {"source references", 1,
       [](auto& s) {
         auto& o = s.observations[0];
         o.sourceReferences = std::vector{referenceSeenIn(o, "a"), referenceSeenIn(o, "b"), referenceSeenIn(o, "c"),
                                          referenceSeenIn(o, "d")};
       },
       ""},
      {"source references past", 1,
       [](auto& s) {
         auto& o = s.observations[0];
         o.sourceReferences = std::vector{referenceSeenIn(o, "a"), referenceSeenIn(o, "b"), referenceSeenIn(o, "c"),
                                          referenceSeenIn(o, "d"), referenceSeenIn(o, "e")};
       },
       "Activity observation 1 source references exceeds its limit (5; maximum 4)."},
  });
}

TEST(ActivityRecordValidation, HoldsEveryInteractionLimitAtItsMaximum) {
  const auto withInteraction = [](const std::function<void(ActivityInteraction&)>& change) {
    return [change](ActivitySegment& segment) {
      auto& observation = segment.observations[0];
      observation.interactions = std::vector(3, interactionAt(observation.timestamp));
      change((*observation.interactions)[2]);
    };
  };
  expectCases({
      {"target", 1, withInteraction([](auto& i) { i.target = std::string(120, 't'); }), ""},
      {"target past", 1, withInteraction([](auto& i) { i.target = std::string(121, 't'); }),
       "Activity observation 1 interaction 3 target characters exceeds its limit (121; maximum 120)."},
      {"payload", 1, withInteraction([](auto& i) { i.payload = std::string(512, 'p'); }), ""},
      {"payload past", 1, withInteraction([](auto& i) { i.payload = std::string(513, 'p'); }),
       "Activity observation 1 interaction 3 payload characters exceeds its limit (513; maximum 512)."},
      {"before", 1, withInteraction([](auto& i) { i.before = std::string(80, 'b'); }), ""},
      {"before past", 1, withInteraction([](auto& i) { i.before = std::string(81, 'b'); }),
       "Activity observation 1 interaction 3 before-state characters exceeds its limit (81; maximum 80)."},
      {"after past", 1, withInteraction([](auto& i) { i.after = std::string(81, 'a'); }),
       "Activity observation 1 interaction 3 after-state characters exceeds its limit (81; maximum 80)."},
      {"timestamp", 1, withInteraction([](auto& i) {
         i.timestamp = Date::fromSecondsSince1970(std::numeric_limits<double>::infinity());
       }),
       "Activity observation 1 interaction 3 timestamp is not finite."},
  });
}

TEST(ActivityRecordValidation, ChecksTheEncodedSizeOnlyWhenGiven) {
  const ActivitySegment segment = segmentOf(1);
  EXPECT_EQ(refusal(segment, 131072), "");
  EXPECT_EQ(refusal(segment, 131073), "Activity encoded record bytes exceeds its limit (131073; maximum 131072).");
  try {
    ActivityRecordValidation::validateEncodedBytes(131073);
    ADD_FAILURE() << "an oversized record passed";
  } catch (const ActivityRecordValidationError& error) {
    EXPECT_EQ(error, ActivityRecordValidationError::limitExceeded("encoded record bytes", 131073, 131072));
  }
}

TEST(ActivityRecordValidation, ChecksThePeriod) {
  const double nan = std::nan("");
  expectCases({
      {"no observations, even with times that are not finite", 0,
       [&](auto& s) { s.startedAt = Date::fromSecondsSince1970(nan); }, "Activity period has no observations."},
      {"start not finite", 1, [&](auto& s) { s.startedAt = Date::fromSecondsSince1970(nan); },
       "Activity period start timestamp is not finite."},
      {"end not finite", 1,
       [&](auto& s) { s.endedAt = Date::fromSecondsSince1970(-std::numeric_limits<double>::infinity()); },
       "Activity period end timestamp is not finite."},
      {"reversed by a millisecond", 1, [](auto& s) { s.endedAt = s.startedAt - 0.001; },
       "Activity period ends before it starts. Observation timestamps need ordering."},
      {"an observation time not finite", 2, [&](auto& s) { second(s).timestamp = Date::fromSecondsSince1970(nan); },
       "Activity observation 2 timestamp is not finite."},
      {"an hour without sources", 2, [](auto& s) { s.endedAt = s.startedAt + 3600; }, ""},
      {"599 seconds with sources", 2,
       [](auto& s) {
         s.endedAt = s.startedAt + 599;
         s.observations[0].sourceReferences = std::vector{referenceSeenIn(s.observations[0], "a")};
       },
       ""},
      {"600 seconds with sources", 2,
       [](auto& s) {
         s.endedAt = s.startedAt + 600;
         s.observations[0].sourceReferences = std::vector{referenceSeenIn(s.observations[0], "a")};
       },
       "Activity source-bearing period duration is outside its supported ranges."},
      {"600 seconds with an empty source list", 2,
       [](auto& s) {
         s.endedAt = s.startedAt + 600;
         s.observations[0].sourceReferences = std::vector<ActivitySourceReference>{};
       },
       ""},
  });
}

TEST(ActivityRecordValidation, ReportsTheFirstBrokenRuleOfAnObservation) {
  expectCases({
      {"text and app name", 1,
       [](auto& s) {
         s.observations[0].text = std::string(2001, 'x');
         s.observations[0].appName = std::string(101, 'a');
       },
       "Activity observation 1 text characters exceeds its limit (2001; maximum 2000)."},
      {"scan diagnostics", 1,
       [](auto& s) {
         s.observations[0].captureDiagnostics = ActivityCaptureDiagnostics{};
         s.observations[0].captureDiagnostics->visitedNodes = -1;
       },
       "Activity observation 1 scan diagnostics is outside its supported ranges."},
      {"OCR diagnostics", 1, [](auto& s) { s.observations[0].ocrDiagnostics = ActivityOCRDiagnostics{}; },
       "Activity observation 1 OCR diagnostics is outside its supported ranges."},
      {"source from another app", 1,
       [](auto& s) {
         auto reference = referenceSeenIn(s.observations[0], "a");
         reference.appID = "com.example.other";
         reference.id = ActivitySourceReference::makeID(reference.kind, reference.appID, *reference.locator);
         s.observations[0].sourceReferences = std::vector{reference};
       },
       "Activity observation 1 source identity is outside its supported ranges."},
      {"source not seen in the observation", 1,
       [](auto& s) {
         auto reference = referenceSeenIn(s.observations[0], "a");
         reference.observationIDs = {Uuid::random()};
         s.observations[0].sourceReferences = std::vector{reference};
       },
       "Activity observation 1 source identity is outside its supported ranges."},
  });
}

TEST(ActivityRecordValidation, AcceptsACapturePartOnlyWhereItBelongs) {
  const Uuid id = Uuid::random();
  const auto onePart = [&](std::size_t observations, std::int64_t index, std::int64_t count, bool sameIDs,
                           Uuid captureID) {
    ActivitySegment segment = segmentOf(observations);
    if (sameIDs) segment.id = segment.observations[0].id = id;
    segment.observations[0].capturePart = ActivityCapturePart{captureID, index, count};
    return refusal(segment);
  };
  const std::string refused = "Activity observation 1 capture part is outside its supported ranges.";
  EXPECT_EQ(onePart(1, 0, 3, true, id), "");
  EXPECT_EQ(onePart(1, 0, 3, true, Uuid::random()), refused);
  EXPECT_EQ(onePart(1, 1, 3, true, Uuid::random()), "");
  EXPECT_EQ(onePart(1, 1, 3, false, Uuid::random()), refused);
  EXPECT_EQ(onePart(2, 1, 3, true, id), refused);
  EXPECT_EQ(onePart(1, 3, 3, true, id), refused);
  EXPECT_EQ(onePart(1, -1, 3, true, id), refused);
  EXPECT_EQ(onePart(1, 0, 65537, true, id), refused);
  // A single part stands for the whole capture in a segment of any size.
  ActivitySegment many = segmentOf(5);
  many.observations[2].capturePart = ActivityCapturePart{many.observations[2].id, 0, 1};
  EXPECT_EQ(refusal(many), "");
  many.observations[2].capturePart = ActivityCapturePart{Uuid::random(), 0, 1};
  EXPECT_EQ(refusal(many), "Activity observation 3 capture part is outside its supported ranges.");
}

ActivitySummary summaryCiting(std::optional<std::vector<ActivitySourceReference>> references) {
  ActivitySummary summary = ActivitySummary::make("Title", "Text", "observed context", "m", start);
  summary.sourceReferences = std::move(references);
  return summary;
}

ActivitySummaryProgress progressWith(ActivitySummary summary) {
  ActivitySummaryProgress progress;
  progress.planKey = "k";
  progress.summary = std::move(summary);
  return progress;
}

TEST(ActivityRecordValidation, KeepsSummarySourcesToThoseTheObservationsShow) {
  const auto withSources = [](ActivitySegment& segment) {
    segment.observations[0].sourceReferences = std::vector{referenceSeenIn(segment.observations[0], "a")};
  };
  expectCases({
      {"the same catalog", 1,
       [&](auto& s) {
         withSources(s);
         s.summary = summaryCiting(s.observations[0].sourceReferences);
       },
       ""},
      {"a different catalog", 1,
       [&](auto& s) {
         withSources(s);
         s.summary = summaryCiting(std::vector{referenceSeenIn(s.observations[0], "b")});
       },
       "Activity complete source catalog is outside its supported ranges."},
      {"a different catalog once the raw content expired", 1,
       [&](auto& s) {
         withSources(s);
         s.rawExpired = true;
         s.summary = summaryCiting(std::vector{referenceSeenIn(s.observations[0], "b")});
       },
       ""},
      {"a checkpoint citing less", 1,
       [&](auto& s) {
         withSources(s);
         s.summaryProgress = progressWith(summaryCiting(std::nullopt));
       },
       ""},
      {"a checkpoint citing more", 1,
       [&](auto& s) {
         s.summaryProgress = progressWith(summaryCiting(std::vector{referenceSeenIn(s.observations[0], "b")}));
       },
       "Activity checkpoint source catalog is outside its supported ranges."},
      {"a detail naming an unknown reference", 1,
       [](auto& s) {
         s.summary = summaryCiting(std::nullopt);
         ActivityRetainedDetail detail;
         detail.sourceReferenceIDs = std::vector<std::string>{"src-1-2"};
         s.summary->details = ActivitySummaryDetails::make("", {}, "", std::vector{detail});
       },
       "Activity source references is outside its supported ranges."},
  });
}

TEST(ActivityRecordValidation, RefusesInvalidSourceReferenceLists) {
  const char* invalid = "Activity source references are invalid.";
  const auto forged = [](const ActivityObservation& observation) {
    auto reference = referenceSeenIn(observation, "a");
    reference.id = "src-1-2";
    return reference;
  };
  expectCases({
      {"an observation's reference with a forged ID", 2,
       [&](auto& s) { second(s).sourceReferences = std::vector{forged(second(s))}; }, invalid},
      {"an observation's reference with a title past the display cut", 1,
       [](auto& s) {
         auto reference = referenceSeenIn(s.observations[0], "a");
         reference.title = std::string(201, 't');
         s.observations[0].sourceReferences = std::vector{reference};
       },
       invalid},
      // The catalog matches by identity, so only the reference check sees the forged ID.
      {"a summary's reference with a forged ID", 1,
       [&](auto& s) {
         s.observations[0].sourceReferences = std::vector{referenceSeenIn(s.observations[0], "a")};
         s.summary = summaryCiting(std::vector{forged(s.observations[0])});
       },
       invalid},
      {"a checkpoint's reference with a forged ID", 1,
       [&](auto& s) {
         s.rawExpired = true;
         s.summaryProgress = progressWith(summaryCiting(std::vector{forged(s.observations[0])}));
       },
       invalid},
      {"the same source in two observations", 2,
       [](auto& s) {
         s.observations[0].sourceReferences = std::vector{referenceSeenIn(s.observations[0], "a")};
         second(s).sourceReferences = std::vector{referenceSeenIn(second(s), "a")};
       },
       ""},
  });
}

ActivityTextBlock blockOf(std::string text) {
  return ActivityTextBlock::make(Uuid::random(), std::move(text), ActivityCaptureMethod::accessibility, std::nullopt,
                                 ActivityContentRegion::main, 0, std::nullopt);
}

TEST(ActivityRecordValidation, RefusesEvidenceThatFailsTheBlockChecks) {
  const auto withBlocks = [](const std::vector<ActivityTextBlock>& blocks) {
    return [blocks](ActivitySegment& segment) {
      second(segment).textEvidence = ActivityTextEvidence::make(blocks, 0, 0, false);
    };
  };
  const char* refused = "Activity observation 2 text blocks is outside its supported ranges.";
  const ActivityTextBlock repeated = blockOf("Twice");
  expectCases({
      {"valid blocks", 2, withBlocks({blockOf("One"), blockOf("Two")}), ""},
      {"no blocks", 2, withBlocks({}), ""},
      {"an empty block", 2, withBlocks({blockOf("One"), blockOf("")}), refused},
      {"a window-metadata block", 2,
       withBlocks({ActivityTextBlock::make(Uuid::random(), "Title", ActivityCaptureMethod::windowMetadata, std::nullopt,
                                           ActivityContentRegion::main, 0, std::nullopt)}),
       refused},
      {"a repeated block ID", 2, withBlocks({repeated, repeated}), refused},
      {"a negative omission count", 2,
       [](auto& s) { second(s).textEvidence = ActivityTextEvidence{{blockOf("One")}, -1, 0, true}; }, refused},
      {"blocks before OCR diagnostics", 2,
       [&](auto& s) {
         withBlocks({blockOf("")})(s);
         second(s).ocrDiagnostics = ActivityOCRDiagnostics{};
       },
       refused},
  });
}

ActivityWorkContext contextOf(const ActivityObservation& observation, int line) {
  ActivityWorkContext context;
  context.id = observation.id.text() + "-" + std::to_string(line);
  context.text = "Please update the release notes for the new build.";
  context.appID = observation.bundleID;
  context.observedAt = context.lastObservedAt = observation.timestamp;
  context.observationIDs = {observation.id};
  context.blockIDs = {Uuid::random()};
  return context;
}

TEST(ActivityRecordValidation, ChecksTheWorkContextsOfASummary) {
  const auto withContexts = [](int count, const std::function<void(std::vector<ActivityWorkContext>&)>& change) {
    return [count, change](ActivitySegment& segment) {
      std::vector<ActivityWorkContext> contexts;
      contexts.reserve(static_cast<std::size_t>(count));
      for (int line = 0; line < count; ++line) contexts.push_back(contextOf(segment.observations[0], line));
      change(contexts);
      segment.summary = summaryCiting(std::nullopt);
      segment.summary->details = ActivitySummaryDetails::make("", {}, "");
      segment.summary->details->workContext = contexts;
    };
  };
  const char* refused = "Activity work context is outside its supported ranges.";
  expectCases({
      {"32 contexts", 1, withContexts(32, [](auto&) {}), ""},
      {"33 contexts", 1, withContexts(33, [](auto&) {}), refused},
      {"an invalid context", 1, withContexts(2, [](auto& c) { c[1].text = "Too short?"; }), refused},
      {"repeated IDs", 1, withContexts(2, [](auto& c) { c[1].id = c[0].id; }), refused},
      {"an observation of another segment", 1, withContexts(1, [](auto& c) { c[0].observationIDs = {Uuid::random()}; }),
       refused},
      {"a reference the summary lacks", 1, withContexts(1, [](auto& c) { c[0].discoveryReferenceIDs = {"src-1-2"}; }),
       "Activity source references is outside its supported ranges."},
  });
}

}  // namespace
}  // namespace tessaryn
