#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/speakers/memory_profile_store.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/speakers/profiles/json_speaker_profile_store.hpp"

namespace tessaryn {
namespace {

using testing::axis;
using testing::recordingStart;

SpeakerProfile empty(const std::string& name) { return SpeakerProfile{Uuid::random(), name, {}, 0, recordingStart()}; }

TEST(SpeakerProfile, LearningKeepsTheNewestTen) {
  SpeakerProfile profile = empty("Ana");
  for (int i = 0; i < 11; ++i) {
    ASSERT_TRUE(
        profile.learn(std::vector<float>{1, static_cast<float>(i)}, std::nullopt, std::nullopt, recordingStart() + i));
  }
  ASSERT_EQ(profile.embeddings.size(), 10U);
  EXPECT_EQ(profile.embeddings.front().learnedAt, recordingStart() + 1);
  EXPECT_EQ(profile.meetingCount, 11);
  EXPECT_EQ(profile.updatedAt, recordingStart() + 10);
}

TEST(SpeakerProfile, RefusesVectorsThatCannotBeNormalised) {
  const float infinity = std::numeric_limits<float>::infinity();
  for (const std::vector<float>& vector :
       {std::vector<float>{}, std::vector<float>{0, 0}, std::vector<float>{1, infinity}}) {
    SpeakerProfile profile = empty("Ana");
    const SpeakerProfile before = profile;
    EXPECT_FALSE(profile.learn(vector, Uuid::random(), std::nullopt, recordingStart() + 5));
    EXPECT_FALSE(profile.learn(vector, Uuid::random(), Uuid::random(), std::nullopt, recordingStart() + 5));
    EXPECT_EQ(profile, before);
  }
}

TEST(SpeakerProfile, OneTeachingActAddsOneSample) {
  const Uuid meeting = Uuid::random();
  const Uuid act = Uuid::random();
  SpeakerProfile profile = empty("Ana");
  ASSERT_TRUE(profile.learn(axis({0}), meeting, "Standup", recordingStart()));
  // The same sample taught later only gains the act's id.
  ASSERT_TRUE(profile.learn(axis({0}), act, meeting, "Standup", recordingStart() + 1));
  ASSERT_EQ(profile.embeddings.size(), 1U);
  EXPECT_EQ(profile.embeddings[0].enrollmentID, act);
  EXPECT_EQ(profile.meetingCount, 1);
  // A repeated act is refused even with another vector.
  EXPECT_FALSE(profile.learn(axis({1}), act, meeting, "Standup", recordingStart() + 2));
  // Another sample of the same meeting is added without counting the meeting again.
  ASSERT_TRUE(profile.learn(axis({1}), Uuid::random(), meeting, "Standup", recordingStart() + 3));
  EXPECT_EQ(profile.embeddings.size(), 2U);
  EXPECT_EQ(profile.meetingCount, 1);
  ASSERT_TRUE(profile.learn(axis({2}), Uuid::random(), Uuid::random(), "Review", recordingStart() + 4));
  EXPECT_EQ(profile.meetingCount, 2);
}

TEST(SpeakerProfile, MergesByDateAndAddsCounts) {
  SpeakerProfile ana = empty("Ana");
  SpeakerProfile other = empty("Other");
  for (int i = 0; i < 7; ++i) {
    ana.learn(axis({0}), std::nullopt, "ana", recordingStart() + 2 * i);
    other.learn(axis({1}), std::nullopt, "other", recordingStart() + 2 * i + 1);
  }
  other.meetingCount = std::numeric_limits<std::int64_t>::max();
  ana.merge(other);
  ASSERT_EQ(ana.embeddings.size(), 10U);
  EXPECT_EQ(ana.embeddings.front().learnedAt, recordingStart() + 4);
  EXPECT_EQ(ana.embeddings.back().learnedAt, recordingStart() + 13);
  EXPECT_EQ(ana.meetingCount, std::numeric_limits<std::int64_t>::max());  // held at the bound
  EXPECT_EQ(ana.updatedAt, recordingStart() + 13);
  EXPECT_EQ(ana.name, "Ana");
}

TEST(SpeakerProfile, ForgettingLowersTheCountByWhatWentAway) {
  const Uuid meeting = Uuid::random();
  const Uuid act = Uuid::random();
  SpeakerProfile profile = empty("Ana");
  for (int i = 0; i < 3; ++i)
    profile.learn(axis({static_cast<std::size_t>(i)}), meeting, std::nullopt, recordingStart());
  profile.learn(axis({3}), Uuid::random(), std::nullopt, recordingStart());
  profile.meetingCount = 5;
  EXPECT_EQ(profile.forgetTranscript(meeting), 3U);
  EXPECT_EQ(profile.meetingCount, 2);
  EXPECT_EQ(profile.forgetTranscript(meeting), 0U);
  EXPECT_EQ(profile.meetingCount, 2);

  // A meeting with only a taught sample counts one.
  SpeakerProfile taught = empty("Bo");
  taught.learn(axis({0}), act, meeting, std::nullopt, recordingStart());
  taught.learn(axis({1}), meeting, std::nullopt, recordingStart());
  EXPECT_TRUE(taught.forgetEnrollment(act, recordingStart() + 9));
  EXPECT_EQ(taught.meetingCount, 2);  // another record of the meeting remains
  EXPECT_EQ(taught.updatedAt, recordingStart() + 9);
  EXPECT_FALSE(taught.forgetEnrollment(act, recordingStart() + 10));

  SpeakerProfile floor = empty("Cy");
  floor.learn(axis({0}), act, meeting, std::nullopt, recordingStart());
  floor.meetingCount = 0;
  EXPECT_TRUE(floor.forgetEnrollment(act, recordingStart()));
  EXPECT_EQ(floor.meetingCount, 0);
}

TEST(SpeakerProfile, ForgettingOneRecordKeepsAMeetingThatATaughtSampleStillHolds) {
  const Uuid meeting = Uuid::random();
  SpeakerProfile profile = empty("Ana");
  profile.learn(axis({0}), meeting, std::nullopt, recordingStart());
  profile.learn(axis({1}), Uuid::random(), meeting, std::nullopt, recordingStart());
  ASSERT_EQ(profile.meetingCount, 1);
  const SpeakerEmbeddingRecord automatic = profile.embeddings[0];
  EXPECT_TRUE(profile.forgetRecord(automatic, recordingStart() + 1));
  EXPECT_EQ(profile.meetingCount, 1);
  EXPECT_FALSE(profile.forgetRecord(automatic, recordingStart() + 1));
  // A taught record is forgotten as its act.
  EXPECT_TRUE(profile.forgetRecord(profile.embeddings[0], recordingStart() + 2));
  EXPECT_TRUE(profile.embeddings.empty());
  EXPECT_EQ(profile.meetingCount, 0);
}

TEST(SpeakerProfileStore, RenamesInPlaceOrMergesIntoTheNameHolder) {
  testing::MemoryProfileStore store({empty("Alice"), empty("Bob")});
  store.saved[0].learn(axis({0}), std::nullopt, std::nullopt, recordingStart());
  const Uuid aliceID = store.saved[0].id;

  const auto renamed = store.renameProfile("Alice", "  alice\n");
  EXPECT_FALSE(renamed.merged);
  EXPECT_EQ(renamed.profile.id, aliceID);
  EXPECT_EQ(store.saved[0].name, "alice");

  const auto merged = store.renameProfile("ALICE", "Bob");
  EXPECT_TRUE(merged.merged);
  ASSERT_EQ(store.saved.size(), 1U);
  EXPECT_EQ(store.saved[0].name, "Bob");
  EXPECT_EQ(store.saved[0].embeddings.size(), 1U);

  const auto refused = [&](const char* from, const char* to) {
    try {
      store.renameProfile(from, to);
    } catch (const TessarynError& error) {
      return error.message();
    }
    return std::string();
  };
  EXPECT_EQ(refused(" Nobody ", "X"), "No voice profile named ' Nobody '.");
  EXPECT_EQ(refused("Bob", " \n"), "A profile name cannot be blank.");
}

TEST(SpeakerProfileStore, ChangesNamedProfilesOnlyWhenSomethingChanged) {
  testing::MemoryProfileStore store({empty("Ana")});
  const Uuid meeting = Uuid::random();
  const Uuid act = Uuid::random();
  store.saved[0].learn(axis({0}), act, meeting, std::nullopt, recordingStart());
  EXPECT_EQ(store.forgetTranscript(Uuid::random(), "ana"), 0U);
  EXPECT_EQ(store.saves, 0);
  EXPECT_FALSE(store.forgetEnrollment(Uuid::random(), "Ana"));
  EXPECT_EQ(store.saves, 0);
  const FixedClock clock(recordingStart() + 50);
  EXPECT_TRUE(store.forgetEnrollment(act, " ANA ", clock));
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.saved[0].updatedAt, recordingStart() + 50);
  EXPECT_THROW(store.forgetRecord(SpeakerEmbeddingRecord{}, "Nobody"), TessarynError);
  // A blank name finds nothing without listing.
  const int listings = store.listings;
  EXPECT_FALSE(store.profile(" \t\n"));
  EXPECT_EQ(store.listings, listings);
}

TEST(JSONSpeakerProfileStore, KeepsOneDocumentPerProfile) {
  const testing::TemporaryFolder root;
  JSONSpeakerProfileStore store(root.path());
  EXPECT_TRUE(store.profiles().empty());

  SpeakerProfile ana = empty("Ana");
  ana.learn(axis({0}), Uuid::random(), Uuid::random(), "Standup", recordingStart());
  store.save(ana);
  store.save(empty("Bob"));
  const auto file = root / "speakers" / (ana.id.text() + ".json");
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(TessarynJSON::decode<SpeakerProfile>(testing::readFixtureFile(file)), ana);
  EXPECT_EQ(store.profiles().size(), 2U);
  EXPECT_EQ(testing::present(store.profile("ana")).id, ana.id);

  // Other extensions are passed over; a damaged document fails the listing.
  testing::writeFixtureFile(root / "speakers" / "notes.JSON", "not json");
  testing::writeFixtureFile(root / "speakers" / "notes.txt", "not json");
  EXPECT_EQ(store.profiles().size(), 2U);
  testing::writeFixtureFile(root / "speakers" / ".broken.json", "{");
  EXPECT_ANY_THROW(store.profiles());
  std::filesystem::remove(root / "speakers" / ".broken.json");

  store.deleteProfile(ana.id);
  store.deleteProfile(ana.id);
  EXPECT_EQ(store.profiles().size(), 1U);
}

TEST(JSONSpeakerProfileStore, ReadsTheOldFormOfPlainVectors) {
  const std::string old = R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": "Ana", "meetingCount": 2,
    "updatedAt": "2024-05-01T09:00:00.000Z", "embeddings": [[3, 4], [1, 0]]})";
  const auto profile = TessarynJSON::decode<SpeakerProfile>(old);
  ASSERT_EQ(profile.embeddings.size(), 2U);
  EXPECT_EQ(profile.embeddings[0].vector, (std::vector<float>{3, 4}));  // taken as found
  EXPECT_EQ(profile.embeddings[0].learnedAt, recordingStart());
  EXPECT_FALSE(profile.embeddings[0].sourceTranscriptID);
  EXPECT_THROW(TessarynJSON::decode<SpeakerProfile>(R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": "Ana",
    "meetingCount": 2, "updatedAt": "2024-05-01T09:00:00.000Z", "embeddings": [["x"]]})"),
               json::DecodingError);
}

}  // namespace
}  // namespace tessaryn
