#include "tessaryn/activity/scan/capture_partition.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "support/activity/synthetic_tree.hpp"
#include "tessaryn/activity/records/record_validation.hpp"
#include "tessaryn/activity/records/recorder_event.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn {
namespace {

using testing::present;

namespace Partition = ActivityCapturePartition;
using testing::SyntheticTree;

ActivityTextBlock blockOf(std::string text) {
  ActivityTextBlock block;
  block.id = Uuid::random();
  block.text = std::move(text);
  block.region = ActivityContentRegion::main;
  return block;
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t index = 0; index < times; ++index) text += piece;
  return text;
}

std::size_t characters(const ActivityTextBlock& block) { return characterCount(block.text); }

ActivityObservation observationWith(std::vector<ActivityTextBlock> blocks) {
  auto observation = ActivityObservation::make(Uuid::random(), Date::fromSecondsSince1970(1.7e9), "com.example.editor",
                                               "Editor", "Report", "");
  observation.textEvidence = ActivityTextEvidence{
      .blocks = std::move(blocks), .omittedBlocks = 0, .omittedCharacters = 0, .incomplete = false};
  return observation;
}

std::string configurationMessage(const std::function<void()>& run) {
  try {
    run();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::configuration);
    return error.message();
  }
  return "";
}

TEST(ActivityCapturePartition, KeepsBlocksWithinTheLimitsAsTheyAre) {
  const auto atLimit = blockOf(std::string(1200, 'a'));
  const auto wide = blockOf(repeated("\xC3\xA9", 1200));  // 1200 characters, 2400 bytes
  const auto fragments = Partition::fragment({atLimit, wide});
  ASSERT_EQ(fragments.size(), 2u);
  EXPECT_EQ(fragments[0], atLimit);
  EXPECT_EQ(fragments[1], wide);
  EXPECT_EQ(Partition::fragment({blockOf(std::string(1201, 'a'))}).size(), 2u);
}

TEST(ActivityCapturePartition, GathersWholeSentencesIntoPieces) {
  std::string text = std::string(399, 'y') + ".";
  for (int sentence = 1; sentence < 5; ++sentence) text += " " + std::string(398, 'y') + ".";
  const auto source = blockOf(text);
  const auto pieces = Partition::fragment({source});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(characters(pieces[0]), 1200u);
  EXPECT_EQ(characters(pieces[1]), 800u);
  EXPECT_EQ(pieces[0].id, source.id);
  EXPECT_NE(pieces[1].id, source.id);
  EXPECT_EQ(pieces[1].originalUTF16Offset, 1200);
  for (const auto& piece : pieces) {
    EXPECT_EQ(piece.logicalBlockID, source.id);
    EXPECT_FALSE(piece.fragment);
  }
  EXPECT_EQ(ActivityTextBlock::joinedText(pieces), text);
}

TEST(ActivityCapturePartition, CutsAnOverLongSentenceIntoChunksByCharactersAndBytes) {
  const auto sentence = blockOf(std::string(3000, 'z'));
  const auto chunks = Partition::fragment({sentence});
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(characters(chunks[2]), 600u);
  EXPECT_EQ(chunks[0].id, sentence.id);
  for (std::int64_t index = 0; index < 3; ++index) {
    const auto& chunk = chunks[static_cast<std::size_t>(index)];
    ASSERT_TRUE(chunk.fragment);
    EXPECT_EQ(present(chunk.fragment).blockID, present(chunks[0].fragment).blockID);
    EXPECT_EQ(present(chunk.fragment).index, index);
    EXPECT_EQ(present(chunk.fragment).count, 3);
  }

  // A thumbs-up with a skin tone is one character of eight bytes: 1100 of them pass 8192 bytes.
  const auto emoji = blockOf(repeated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1100));
  const auto byBytes = Partition::fragment({emoji});
  ASSERT_EQ(byBytes.size(), 2u);
  EXPECT_EQ(characters(byBytes[0]), 1024u);
  EXPECT_EQ(characters(byBytes[1]), 76u);
  EXPECT_EQ(byBytes[1].originalUTF16Offset, 1024 * 4);
  EXPECT_EQ(present(byBytes[0].fragment).count, 2);
  EXPECT_EQ(ActivityTextBlock::joinedText(byBytes), emoji.text);
}

TEST(ActivityCapturePartition, LeavesAnObservationWithoutEvidenceAlone) {
  auto observation = observationWith({});
  observation.textEvidence.reset();
  observation.windowID = std::string(100000, 'x');
  EXPECT_EQ(Partition::partition(observation), std::vector<ActivityObservation>{observation});

  const auto empty = observationWith({});
  const auto parts = Partition::partition(empty);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].id, empty.id);
  EXPECT_EQ(parts[0].capturePart, (ActivityCapturePart{.captureID = empty.id, .index = 0, .count = 1}));
  EXPECT_TRUE(present(parts[0].textEvidence).blocks.empty());
  EXPECT_EQ(parts[0].text, "");
}

TEST(ActivityCapturePartition, SplitsByBlockCountAndCharacters) {
  std::vector<ActivityTextBlock> small;
  small.reserve(129);
  for (int index = 0; index < 129; ++index) small.push_back(blockOf("line " + std::to_string(index)));
  const auto byCount = Partition::partition(observationWith(small));
  ASSERT_EQ(byCount.size(), 2u);
  EXPECT_EQ(present(byCount[0].textEvidence).blocks.size(), 128u);
  EXPECT_EQ(present(byCount[1].textEvidence).blocks.size(), 1u);

  std::vector<ActivityTextBlock> long_;
  long_.reserve(30);
  for (char letter = 'a'; letter < 'a' + 30; ++letter) long_.push_back(blockOf(std::string(1200, letter)));
  for (const auto& part : Partition::partition(observationWith(long_))) {
    EXPECT_LE(present(part.textEvidence).blocks.size(), 13u);
  }
}

TEST(ActivityCapturePartition, GivesEachPartItsOwnIdentityAndSources) {
  auto observation = observationWith(
      {blockOf(std::string(1200, 'a')), blockOf(std::string(1200, 'b')), blockOf(std::string(1200, 'c'))});
  for (int index = 0; index < 40; ++index) {
    present(observation.textEvidence).blocks.push_back(blockOf(std::string(1000, 'd')));
  }
  ActivitySourceReference reference;
  reference.id = "src-1";
  reference.appID = observation.bundleID;
  reference.observationIDs = {observation.id};
  observation.sourceReferences = std::vector<ActivitySourceReference>{reference};
  observation.interactions = std::vector<ActivityInteraction>{ActivityInteraction{}};
  const auto parts = Partition::partition(observation);
  ASSERT_GT(parts.size(), 2u);
  EXPECT_EQ(parts[0].id, observation.id);
  EXPECT_TRUE(parts[0].interactions);
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const auto& part = parts[index];
    EXPECT_EQ(present(part.capturePart).captureID, observation.id);
    EXPECT_EQ(present(part.capturePart).index, static_cast<std::int64_t>(index));
    EXPECT_EQ(present(part.capturePart).count, static_cast<std::int64_t>(parts.size()));
    EXPECT_EQ(present(part.sourceReferences).at(0).observationIDs, std::vector<Uuid>{part.id});
    if (index > 0) {
      EXPECT_NE(part.id, observation.id);
      EXPECT_FALSE(part.interactions);
    }
  }
}

TEST(ActivityCapturePartition, MovesTheBlocksPastMetadataThatFillsTheFirstPart) {
  auto observation = observationWith({blockOf(std::string(1200, 'a'))});
  ActivityInteraction interaction;
  interaction.payload = std::string(29000, '/');  // each slash is written as two bytes
  observation.interactions = std::vector<ActivityInteraction>{interaction};
  const auto parts = Partition::partition(observation);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(present(parts[0].textEvidence).blocks.empty());
  EXPECT_TRUE(parts[0].interactions);
  EXPECT_EQ(parts[0].id, observation.id);
  EXPECT_EQ(present(parts[1].textEvidence).blocks.size(), 1u);
}

TEST(ActivityCapturePartition, RefusesTheWholeCaptureForOneInvalidBlock) {
  auto metadata = blockOf("window title");
  metadata.source = ActivityCaptureMethod::windowMetadata;
  EXPECT_EQ(configurationMessage([&] { Partition::partition(observationWith({blockOf("fine"), metadata})); }),
            Partition::invalidMetadataMessage);
  EXPECT_EQ(configurationMessage([&] { Partition::partition(observationWith({blockOf("")})); }),
            Partition::invalidMetadataMessage);

  auto crowded = observationWith({blockOf("fine")});
  crowded.windowID = std::string(70000, 'w');  // the metadata alone passes a part
  EXPECT_EQ(configurationMessage([&] { Partition::partition(crowded); }), Partition::transportSafeguardMessage);
}

// Prose in several scripts, emoji and sentences far over the block limits, scanned from a tree and
// partitioned: every part goes on the wire and into the store alone, and nothing is lost.
TEST(ActivityCapturePartition, CarriesALargeMixedCaptureWhole) {
  SyntheticTree tree;
  const auto article = tree.group(SyntheticTree::root, ActivityContentRegion::main);
  const std::string cjk =
      "\xE4\xBB\x8A\xE5\xA4\xA9\xE6\x88\x91\xE4\xBB\xAC\xE8\xAE\xA8\xE8\xAE\xBA\xE4\xBA\x86"
      "\xE8\xAE\xA1\xE5\x88\x92\xE3\x80\x82";  // 今天我们讨论了计划。
  const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 ";
  for (int index = 0; index < 400; ++index) {
    switch (index % 4) {
      case 0:
        tree.text(article, "The build failed on step " + std::to_string(index) + " because the cache was stale.");
        break;
      case 1:
        tree.text(article, repeated(cjk, 60 + index % 7));
        break;
      case 2:
        tree.text(article, repeated(emoji, 900));
        break;
      default:
        tree.text(article, repeated("an endless clause without any end ", 120));
        break;
    }
  }
  const ActivityTextSample sample = ActivityTextCollector::scan(SyntheticTree::root, {}, tree.scanCallbacks());
  ASSERT_FALSE(sample.incomplete);
  auto observation = ActivityObservation::make(Uuid::random(), Date::fromSecondsSince1970(1.7e9), "com.example.editor",
                                               "Editor", "Report", sample.text);
  observation.textEvidence = sample.evidence;
  observation.captureDiagnostics = sample.diagnostics;

  const auto parts = Partition::partition(observation);
  ASSERT_GT(parts.size(), 10u);
  std::vector<ActivityTextBlock> carried;
  for (const auto& part : parts) {
    const std::string line = ActivityWire::encode(ActivityRecorderEvent::withObservation(part));
    EXPECT_LE(static_cast<std::int64_t>(line.size()), ActivityRecorderEvent::maximumLineBytes);
    const ActivitySegment alone = ActivitySegment::make(part.id, {part});
    EXPECT_NO_THROW(
        ActivityRecordValidation::validate(alone, static_cast<std::int64_t>(TessarynJSON::encode(alone).size())));
    carried.insert(carried.end(), present(part.textEvidence).blocks.begin(), present(part.textEvidence).blocks.end());
  }
  EXPECT_EQ(ActivityTextBlock::joinedText(carried), ActivityTextBlock::joinedText(present(sample.evidence).blocks));
}

}  // namespace
}  // namespace tessaryn
