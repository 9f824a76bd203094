#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "transcript_fixture.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

using Fields = std::map<std::string, std::string>;

/// The required keys only, as raw JSON values: every optional field is absent.
Fields minimalFields() {
  return {{"createdAt", R"("2024-05-01T09:00:00.000Z")"},      {"device", R"("imported")"}, {"exports", "[]"},
          {"id", R"("6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D")"}, {"participants", "[]"},      {"segments", "[]"},
          {"startedAt", R"("2024-05-01T09:00:00.000Z")"},      {"title", R"("Chat")"},      {"tracks", "[]"},
          {"updatedAt", R"("2024-05-01T09:00:00.000Z")"}};
}

/// The compact document of the fields, in key order as the wire writes it.
std::string documentOf(const Fields& fields) {
  std::string text = "{";
  for (const auto& [key, value] : fields) {
    if (text.size() > 1) text += ',';
    text += '"';
    text += key;
    text += "\":";
    text += value;
  }
  text += '}';
  return text;
}

const std::string minimalTranscript = documentOf(minimalFields());

std::string decodingFailure(std::string_view text) {
  try {
    TessarynJSON::decode<Transcript>(text);
  } catch (const json::DecodingError& error) {
    return error.what();
  }
  return "(decoded)";
}

std::string withSegment(std::string_view segment) {
  Fields fields = minimalFields();
  fields["segments"] = "[" + std::string(segment) + "]";
  return documentOf(fields);
}

TEST(TranscriptCoding, AMinimalDocumentHasEveryOptionalAbsentAndWritesNoneBack) {
  const Transcript transcript = expectWireRoundTrip<Transcript>(minimalTranscript);
  EXPECT_EQ(transcript.device, CaptureDevice::imported);
  EXPECT_FALSE(transcript.endedAt || transcript.engine || transcript.source || transcript.agentProvenance ||
               transcript.processingNotes || transcript.speakerEmbeddings || transcript.speakerNames ||
               transcript.confirmedSpeakers || transcript.mixedSpeakerKeys || transcript.speakerAttribution ||
               transcript.speakerReprocessingRequested || transcript.voiceSnippets || transcript.passageFingerprints);
}

TEST(TranscriptCoding, AFullDocumentRoundTripsToTheSameBytes) {
  const std::string stored = testing::readFixtureFile(testing::testDataPath("library/model/full_transcript.json"));
  const Transcript decoded = TessarynJSON::decode<Transcript>(stored);
  EXPECT_EQ(decoded, testing::fullTranscript());
  EXPECT_EQ(TessarynJSON::encode(decoded), stored);
}

TEST(TranscriptCoding, RequiredListsAndFieldsMustBePresent) {
  for (const auto& [key, value] : minimalFields()) {
    Fields fields = minimalFields();
    fields.erase(key);
    EXPECT_TRUE(failsToDecode<Transcript>(documentOf(fields))) << key;
    fields[key] = "null";
    EXPECT_TRUE(failsToDecode<Transcript>(documentOf(fields))) << key;
  }
  EXPECT_TRUE(failsToDecode<Transcript>(withSegment(R"({"end":1,"speaker":{"me":{}},"start":0})")));
}

TEST(TranscriptCoding, ASpeakerIsOneCaseKeyHoldingAnObject) {
  const auto speakerOf = [](std::string_view speaker) {
    return TessarynJSON::decode<Transcript>(
               withSegment(R"({"end":1,"speaker":)" + std::string(speaker) + R"(,"start":0,"text":"hi"})"))
        .segments.front()
        .speaker;
  };
  EXPECT_EQ(speakerOf(R"({"me":{}})"), Speaker(speaker::Me{}));
  EXPECT_EQ(speakerOf(R"({"me":{"ignored":1},"other":true})"), Speaker(speaker::Me{}));
  EXPECT_EQ(speakerOf(R"({"them":{}})"), Speaker(speaker::Them{}));
  EXPECT_EQ(speakerOf(R"({"anonymous":{"_0":"3"}})"), Speaker(speaker::Anonymous{"3"}));
  EXPECT_EQ(speakerOf(R"({"named":{"_0":"Ada"}})"), Speaker(speaker::Named{"Ada"}));

  for (const std::string_view malformed : {R"({})", R"({"me":{},"them":{}})"}) {
    const std::string text =
        withSegment(R"({"end":1,"speaker":)" + std::string(malformed) + R"(,"start":0,"text":""})");
    EXPECT_NE(decodingFailure(text).find("Invalid number of keys found, expected one."), std::string::npos)
        << decodingFailure(text);
  }
  for (const std::string_view malformed : {R"({"named":{}})", R"({"me":true})", R"("me")"}) {
    EXPECT_TRUE(failsToDecode<Transcript>(
        withSegment(R"({"end":1,"speaker":)" + std::string(malformed) + R"(,"start":0,"text":""})")))
        << malformed;
  }
  EXPECT_EQ(ActivityWire::encode(Speaker(speaker::Anonymous{"1"})), R"({"anonymous":{"_0":"1"}})");
  EXPECT_EQ(ActivityWire::encode(Speaker(speaker::Them{})), R"({"them":{}})");
}

TEST(TranscriptCoding, AParticipantWithoutIsMeReadsAsNotTheUserAndWritesItBack) {
  EXPECT_EQ(TessarynJSON::decode<Participant>(R"({"name":"Grace"})"), (Participant{"Grace", std::nullopt, false}));
  EXPECT_EQ(TessarynJSON::decode<Participant>(R"({"isMe":null,"name":"Grace"})").isMe, false);
  EXPECT_EQ(ActivityWire::encode(Participant{"Grace", std::nullopt, false}), R"({"isMe":false,"name":"Grace"})");
  expectWireRoundTrip<Participant>(R"({"email":"ada@example.com","isMe":true,"name":"Ada"})");
  EXPECT_TRUE(failsToDecode<Participant>(R"({"isMe":true})"));
  EXPECT_TRUE(failsToDecode<Participant>(R"({"isMe":"yes","name":"Ada"})"));
}

TEST(TranscriptCoding, SpeakerKeySetsAreWrittenSortedWithoutDuplicates) {
  const std::string composed = "named:Zo\xC3\xAB";     // ë as one code point
  const std::string decomposed = "named:Zoe\xCC\x88";  // e and a combining diaeresis
  Transcript transcript = TessarynJSON::decode<Transcript>(minimalTranscript);
  transcript.confirmedSpeakers = SpeakerKeySet{"track:microphone", composed, "2", "10", decomposed, "2"};
  const std::string line = ActivityWire::encode(transcript);
  // In NFC order: the two spellings of one name sit together, ordered by their bytes.
  EXPECT_NE(
      line.find(R"("confirmedSpeakers":["10","2",")" + decomposed + R"(",")" + composed + R"(","track:microphone"])"),
      std::string::npos)
      << line;
  EXPECT_EQ(ActivityWire::encode(TessarynJSON::decode<Transcript>(line)), line);

  Fields gathered = minimalFields();
  gathered["mixedSpeakerKeys"] = R"(["b","a","b"])";
  EXPECT_EQ(TessarynJSON::decode<Transcript>(documentOf(gathered)).mixedSpeakerKeys, (SpeakerKeySet{"a", "b"}));
}

TEST(TranscriptCoding, EqualityIgnoresMapOrderButNotPassageOrder) {
  Transcript first = testing::fullTranscript();
  Transcript second = first;
  second.speakerNames = std::map<std::string, std::string>{{"1", "Ada"}, {"2", "Grace"}};
  first.speakerNames = std::map<std::string, std::string>{{"2", "Grace"}, {"1", "Ada"}};
  EXPECT_EQ(first, second);
  std::swap(second.segments[0], second.segments[1]);
  EXPECT_NE(first, second);

  Transcript unsure = testing::fullTranscript();
  unsure.segments[1].confidence = std::nan("");
  EXPECT_NE(unsure, unsure);
}

TEST(TranscriptCoding, AnUnknownEnumTextOrDateFailsTheWholeTranscript) {
  Fields device = minimalFields();
  device["device"] = R"("android")";
  EXPECT_TRUE(failsToDecode<Transcript>(documentOf(device)));
  EXPECT_TRUE(failsToDecode<Transcript>(
      withSegment(R"({"end":1,"sourceTrack":"mic","speaker":{"me":{}},"start":0,"text":""})")));
  Fields date = minimalFields();
  date["startedAt"] = R"("2024-05-01 09:00")";
  EXPECT_NE(decodingFailure(documentOf(date)).find("Invalid ISO 8601 date: 2024-05-01 09:00"), std::string::npos);
  // A date without its fraction reads, and is written back with one.
  Fields whole = minimalFields();
  whole["startedAt"] = R"("2024-05-01T09:00:00Z")";
  EXPECT_EQ(ActivityWire::encode(TessarynJSON::decode<Transcript>(documentOf(whole))), minimalTranscript);
}

}  // namespace
}  // namespace tessaryn
