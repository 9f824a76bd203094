#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn::testing {

/// A realistic stretch of work, captured as a run of observations: a pull request reviewed in a
/// browser, a team chat about the release, and a terminal running the build and its tests. Each
/// window shows more as time goes on, with the interface text a real capture holds (tabs, sidebars,
/// composers, pleasantries) beside the statements worth keeping. Observations are 8 s apart and
/// cycle through the three windows, so 64 of them still make one source-bearing segment.
class WorkSegment {
 public:
  static constexpr double secondsBetween = 8;

  explicit WorkSegment(Date start = Date::fromSecondsSince1970(1781600000)) : start_(start) {}

  /// The first `count` observations.
  std::vector<ActivityObservation> observations(std::size_t count) const {
    std::vector<ActivityObservation> list;
    for (std::size_t index = 0; index < count; ++index) list.push_back(observation(index));
    return list;
  }

  /// A closed segment of the first `count` observations.
  ActivitySegment segment(std::size_t count) const {
    const FixedClock clock(start_);
    ActivitySegment segment = ActivitySegment::make(Uuid::random(), observations(count), clock);
    segment.isComplete = true;
    segment.closeReason = ActivitySegmentCloseReason::duration;
    return segment;
  }

  static const std::vector<std::string>& pullRequestLines() {
    static const std::vector<std::string> lines = {
        "This change retries an upload when the connection drops before the server acknowledges the last chunk.",
        "The retry resumes from the last acknowledged offset instead of starting the file again, because "
        "restarting doubled the transfer time for large files.",
        "We chose exponential backoff with a ceiling of 30 seconds rather than a fixed delay, so that a flapping "
        "network does not hammer the storage service.",
        "Marco: The retry loop must stop after five attempts, otherwise a revoked token keeps the client retrying "
        "forever.",
        "Dana: Added a limit of five attempts and a test that simulates a revoked token.",
        "CI / build (ubuntu-latest) failed because the integration test UPL-214 timed out after 120 seconds.",
        "Dana: Raised the timeout of UPL-214 to 300 seconds because the staging storage is slow under load.",
        "CI / build (ubuntu-latest) passed after the timeout of UPL-214 was raised.",
        "Merging is blocked until one approving review from a code owner is given.",
        "Lee approved these changes after checking the token refresh path.",
        "Dana merged the pull request into main after the release branch was cut.",
    };
    return lines;
  }

  static const std::vector<std::string>& chatLines() {
    static const std::vector<std::string> lines = {
        "Priya: Can we ship the upload retry fix in Thursday's release?",
        "Dana: Only if the integration test UPL-214 passes on CI, because it timed out twice this morning.",
        "Priya: Thanks!",
        "Marco: I raised the test timeout to 300 seconds because the staging storage is slow under load.",
        "Dana: We decided to keep the old parser for this release and move the rewrite to the next sprint.",
        "Priya: ok",
        "Marco: The release is blocked until the security review of the token refresh is done.",
        "Lee: The security review of the token refresh was approved at 14:10, so the release can go ahead.",
        "Marco: Sounds good",
        "Priya: The release notes must mention that uploads now resume after a dropped connection.",
    };
    return lines;
  }

  static const std::vector<std::string>& terminalLines() {
    static const std::vector<std::string> lines = {
        "$ make test",
        "Building target uploader (release)",
        "error: use of undeclared identifier 'maxAttempts' in upload_retry.cpp:88",
        "The build failed because maxAttempts was renamed to retryLimit in the config header.",
        "$ make test",
        "Ran 42 tests in 18.4 seconds",
        "3 tests failed",
        "FAIL: RetryTest.ResumesFromLastOffset timed out after 120 seconds",
        "$ make test",
        "All 42 tests passed",
    };
    return lines;
  }

  /// What a capture holds around the content: tabs, sidebars, composers, buttons and notices.
  static const std::vector<std::string>& interfaceLines() {
    static const std::vector<std::string> lines = {
        "Code",
        "Issues 31",
        "Pull requests 7",
        "Actions",
        "Insights",
        "Conversation",
        "Files changed 4",
        "Add a comment",
        "Write",
        "Preview",
        "Threads",
        "Drafts & sent",
        "Channels",
        "# general",
        "# uploader-release",
        "Message #uploader-release",
        "Shift+Enter for a new line",
        "Search Acme",
    };
    return lines;
  }

  static std::string chatDraft() { return "I will rerun the integration tests after lunch and post the result here."; }
  static std::string copiedError() {
    return "error: use of undeclared identifier 'maxAttempts' in upload_retry.cpp:88";
  }

  ActivityObservation observation(std::size_t index) const {
    const std::size_t step = index / 3;
    switch (index % 3) {
      case 0:
        return pullRequest(index, step);
      case 1:
        return chat(index, step);
      default:
        return terminal(index, step);
    }
  }

 private:
  Date timeOf(std::size_t index) const { return start_ + secondsBetween * static_cast<double>(index); }

  static ActivityTextBlock block(std::string text, ActivityContentRegion region, double y,
                                 std::optional<ActivityDocumentContext> document = std::nullopt) {
    return ActivityTextBlock::make(Uuid::random(), std::move(text), ActivityCaptureMethod::accessibility,
                                   ActivityTextBounds{.x = 0.2, .y = y, .width = 0.6, .height = 0.04}, region, 0,
                                   std::nullopt, std::move(document));
  }

  // The `count` lines that end at `end` (cycling through the list), each its own block.
  static std::vector<std::string> window(const std::vector<std::string>& lines, std::size_t end, std::size_t count) {
    std::vector<std::string> shown;
    for (std::size_t offset = count; offset > 0; --offset) {
      const std::size_t position = end + lines.size() - offset + 1;
      shown.push_back(lines[position % lines.size()]);
    }
    return shown;
  }

  ActivityObservation made(std::size_t index, std::string bundleID, std::string appName, std::string title,
                           std::string windowID, std::vector<ActivityTextBlock> blocks,
                           const std::vector<std::string>& locators) const {
    const Uuid id = Uuid::random();
    const std::string text = ActivityTextBlock::joinedText(blocks);
    std::int64_t main = 0;
    for (const auto& item : blocks) {
      if (item.region == ActivityContentRegion::main) main += static_cast<std::int64_t>(item.text.size());
    }
    ActivityObservation observation = ActivityObservation::make(id, timeOf(index), bundleID, appName, title, text,
                                                                {.captureMethod = ActivityCaptureMethod::accessibility,
                                                                 .mainTextCharacters = main,
                                                                 .captureLimited = false,
                                                                 .substantiveTextCharacters = main,
                                                                 .navigationHeavy = false});
    observation.captureCause = ActivityCaptureCause::content;
    observation.windowID = std::move(windowID);
    observation.pipelineVersion = 4;
    observation.textEvidence = ActivityTextEvidence::make(std::move(blocks), 0, 0, false);
    observation.sourceReferences =
        ActivitySourceReference::observedDocuments(bundleID, title, locators, observation.timestamp, id);
    observation.interactions = std::vector<ActivityInteraction>{};
    return observation;
  }

  static ActivityInteraction interaction(Date time, ActivityInteraction::Kind kind, std::string target,
                                         std::optional<std::string> payload = std::nullopt) {
    ActivityInteraction interaction;
    interaction.id = Uuid::random();
    interaction.timestamp = time;
    interaction.kind = kind;
    interaction.target = std::move(target);
    interaction.payload = std::move(payload);
    return interaction;
  }

  ActivityObservation pullRequest(std::size_t index, std::size_t step) const {
    const ActivityDocumentContext document{.id = "pr-482",
                                           .title = "Retry uploads after a dropped connection · Pull Request #482",
                                           .locator = "https://github.com/acme/uploader/pull/482"};
    std::vector<ActivityTextBlock> blocks = {
        block("Code\nIssues 31\nPull requests 7\nActions\nInsights", ActivityContentRegion::navigation, 0.05),
        block("Conversation\nFiles changed 4", ActivityContentRegion::navigation, 0.1)};
    double y = 0.2;
    for (const std::string& line : window(pullRequestLines(), step, 6)) {
      blocks.push_back(block(line, ActivityContentRegion::main, y, document));
      y += 0.08;
    }
    blocks.push_back(block("Add a comment\nWrite\nPreview", ActivityContentRegion::main, 0.9, document));
    auto observation = made(index, "com.google.Chrome", "Google Chrome",
                            "Retry uploads after a dropped connection by dana · Pull Request #482 · acme/uploader",
                            "812:4417:-1", std::move(blocks), {"https://github.com/acme/uploader/pull/482"});
    const Date time = observation.timestamp;
    observation.interactions->push_back(
        interaction(time - 3, ActivityInteraction::Kind::navigation, "Focused control: Comment field"));
    if (step % 4 == 3) {
      observation.interactions->push_back(
          interaction(time - 1, ActivityInteraction::Kind::activationAttempt, "Merge pull request"));
    }
    return observation;
  }

  ActivityObservation chat(std::size_t index, std::size_t step) const {
    std::vector<ActivityTextBlock> blocks = {block("Threads\nDrafts & sent\nChannels\n# general\n# uploader-release",
                                                   ActivityContentRegion::navigation, 0.1)};
    double y = 0.2;
    for (const std::string& line : window(chatLines(), step, 5)) {
      blocks.push_back(block(line, ActivityContentRegion::main, y));
      y += 0.1;
    }
    blocks.push_back(block("Message #uploader-release\nShift+Enter for a new line", ActivityContentRegion::main, 0.92));
    auto observation = made(index, "com.tinyspeck.slackmacgap", "Slack", "#uploader-release (Channel) - Acme - Slack",
                            "901:22:-1", std::move(blocks), {});
    const Date time = observation.timestamp;
    observation.interactions->push_back(
        interaction(time - 4, ActivityInteraction::Kind::navigation, "Focused control: Message field"));
    if (step % 5 == 2) {
      observation.interactions->push_back(
          interaction(time - 2, ActivityInteraction::Kind::draft, "Message #uploader-release", chatDraft()));
      observation.interactions->push_back(interaction(time - 1, ActivityInteraction::Kind::keyboardAction, "Submit"));
    }
    return observation;
  }

  ActivityObservation terminal(std::size_t index, std::size_t step) const {
    std::string log;
    for (const std::string& line : window(terminalLines(), step, 6)) log += (log.empty() ? "" : "\n") + line;
    std::vector<ActivityTextBlock> blocks = {block(log, ActivityContentRegion::main, 0.1)};
    auto observation = made(index, "com.apple.Terminal", "Terminal", "dana — uploader — zsh — 120×40", "77:3:-1",
                            std::move(blocks), {});
    if (step % 6 == 1) {
      observation.interactions->push_back(
          interaction(observation.timestamp - 1, ActivityInteraction::Kind::clipboardCopy, "Terminal", copiedError()));
    }
    return observation;
  }

  Date start_;
};

}  // namespace tessaryn::testing
