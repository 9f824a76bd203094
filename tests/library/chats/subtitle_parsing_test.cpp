#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/library/chats/subtitles/srt_parser.hpp"
#include "tessaryn/library/chats/subtitles/subtitle_cue_text.hpp"
#include "tessaryn/library/chats/subtitles/webvtt_parser.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::testDataPath;

ParsedCue cue(double start, double end, std::optional<std::string> speaker, std::string text) {
  return ParsedCue{start, end, std::move(speaker), std::move(text)};
}

std::string configurationMessage(const std::function<void()>& body) {
  try {
    body();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::configuration);
    return error.message();
  }
  return "no error";
}

TEST(SubtitleTimestamp, ReadsBothFormsAndRefusesTheOthers) {
  struct Case {
    const char* field;
    char separator;
    std::optional<double> seconds;
  };
  const std::vector<Case> cases = {
      {"00:00:01,500", ',', 1.5},          {"00:00:01.500", ',', std::nullopt},  // the WebVTT form in an SRT file
      {"00:00:01,500", '.', std::nullopt}, {"01:02.250", '.', 62.25},
      {"1:02:03.5", '.', 3723.5},          {"00:00:01.5", '.', 1.5},
      {"00:00:01.50", '.', 1.5},           {"\t 00:75:00,0 ", ',', 4500.0},  // blanks trimmed, no range check
      {"00:00:01", '.', std::nullopt},                                       // no fraction
      {"00:00:01.", '.', std::nullopt},    {"5.0", '.', std::nullopt},       // one piece only
      {"1:2:3:4.0", '.', std::nullopt},    {"00: 01.0", '.', std::nullopt},  // white space inside a piece
      {"00:0x.0", '.', std::nullopt},      {"inf:00.5", '.', std::nullopt},  // a time that is not finite is none
      {"nan:00.5", '.', std::nullopt},     {"1e308:00:00.0", '.', std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubtitleCueText::timestamp(c.field, c.separator), c.seconds) << c.field;
  }
}

TEST(SubtitleCueText, DecodesTheFiveEntitiesInOnePass) {
  EXPECT_EQ(SubtitleCueText::decodingEntities("&amp;lt; &lt;b&gt; &quot;x&quot; it&#39;s &nbsp; &"),
            "&lt; <b> \"x\" it's &nbsp; &");
}

TEST(SubtitleCueText, FindsSpeakerLabels) {
  struct Case {
    const char* line;
    std::optional<SpeakerLine> speaker;
  };
  const std::vector<Case> cases = {
      {"Alice: Hello there", SpeakerLine{"Alice", " Hello there"}},
      {"  Mary Ann Lee Smith : ok", SpeakerLine{"Mary Ann Lee Smith", " ok"}},
      {"Dr. Smith: hello", std::nullopt},
      {"Note to self and others now: x", std::nullopt},
      {"What?: no", std::nullopt},
      {": nobody", std::nullopt},
      {"no colon here", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(SubtitleCueText::labelSpeaker(c.line), c.speaker) << c.line;

  EXPECT_EQ(SubtitleCueText::voiceSpeaker("<v Bob>Hi</v>"), (SpeakerLine{"Bob", "Hi</v>"}));
  EXPECT_EQ(SubtitleCueText::voiceSpeaker("<v.loud.x Bob Jones >Hey"), (SpeakerLine{"Bob Jones", "Hey"}));
  EXPECT_EQ(SubtitleCueText::voiceSpeaker("<vBob>Hi"), std::nullopt);
  EXPECT_EQ(SubtitleCueText::voiceSpeaker("say <v Bob>Hi"), std::nullopt);
}

TEST(SRTParser, ReadsCuesSpeakersAndMarkup) {
  const std::string file =
      "1\r\n00:00:01,500 --> 00:00:04,000\r\nAlice: Hello <i>there</i>\r\nsecond line\r\n\r\n"
      "2\n00:00:05,000 --> 00:00:04,000\nDr. Smith: hello\n\n"
      "3\n00:00:06,000 --> 00:00:07,000\n<i></i>\n\n"          // only markup: dropped
      "4\n00:00:08.000 --> 00:00:09.000\nwrong separator\n\n"  // dropped
      "5\n00:00:10,000 --> 00:00:11,000 --> 00:00:12,000\nx\n\n"
      "6\n00:00:13,000 --> 00:00:14,000\n\n"  // no text: dropped
      "7\n00:00:15,000 --> 00:00:16,000\nTom &amp; Jerry &amp;lt;3\n"
      "8\n00:00:17,000 --> 00:00:18,000\nmerged into seven\n";
  EXPECT_EQ(SRTParser::parse(file),
            (std::vector<ParsedCue>{
                cue(1.5, 4.0, "Alice", "Hello there second line"),
                cue(5.0, 4.0, std::nullopt, "Dr. Smith: hello"),  // an end before the start is kept
                cue(15.0, 16.0, std::nullopt, "Tom & Jerry &lt;3 8 00:00:17,000 --> 00:00:18,000 merged into seven"),
            }));
}

TEST(SRTParser, RefusesFilesWithoutCues) {
  EXPECT_EQ(configurationMessage([] { SRTParser::parse(" \n\t\r\n"); }), "Empty SRT file.");
  EXPECT_EQ(configurationMessage([] { SRTParser::parse("\xEF\xBB\xBF"); }), "No parseable cues found in the SRT file.");
  EXPECT_EQ(configurationMessage([] { SRTParser::parse("1\n00:00:01 --> 00:00:02\nno fraction\n"); }),
            "No parseable cues found in the SRT file.");
}

TEST(WebVTTParser, ReadsVoicesLabelsAndSkipsNotes) {
  const std::string file =
      "\xEF\xBB\xBFWEBVTT Kind: captions\nLanguage: en\n\n"
      "NOTE 00:00:00.000 --> 00:00:01.000\nnot a cue\n\n"
      "STYLE\n::cue { color: red }\n\n"
      "id-1\n00:00:01.000 --> 00:00:02.000 align:start position:10%\n<v Bob>Hi</v>\n\n"
      "00:03.000 --> 00:04.000\n<v.loud Bob Jones>Hey &quot;you&quot;\n\n"
      "00:05.000 --> 00:06.000\n<b>Ann:</b> yes\n\n"
      "00:07,000 --> 00:08,000\ncomma form\n";
  EXPECT_EQ(WebVTTParser::parse(file), (std::vector<ParsedCue>{
                                           cue(1.0, 2.0, "Bob", "Hi"),
                                           cue(3.0, 4.0, "Bob Jones", "Hey \"you\""),
                                           cue(5.0, 6.0, "Ann", "yes"),
                                       }));
}

TEST(WebVTTParser, RefusesFilesWithoutHeaderOrCues) {
  EXPECT_EQ(configurationMessage([] { WebVTTParser::parse(""); }), "Empty WebVTT file.");
  const std::string noHeader = "Not a WebVTT file: expected a WEBVTT header on the first line.";
  EXPECT_EQ(configurationMessage([] { WebVTTParser::parse("\xEF\xBB\xBF"); }), noHeader);
  EXPECT_EQ(configurationMessage([] { WebVTTParser::parse("\nWEBVTT\n\n00:01.000 --> 00:02.000\nx\n"); }), noHeader);
  EXPECT_EQ(configurationMessage([] { WebVTTParser::parse("webvtt\n\n00:01.000 --> 00:02.000\nx\n"); }), noHeader);
  EXPECT_EQ(configurationMessage([] { WebVTTParser::parse("WEBVTT\nKind: captions\n"); }),
            "No parseable cues found in the WebVTT file.");
}

// The reference readers run on the same file and must find the same times and texts.

std::vector<ParsedCue> referenceCues(const std::string& kind, const std::filesystem::path& file) {
  const ChildCommand command{
      .executable = "/usr/bin/python3",
      .arguments = {testDataPath("library/chats/subtitle_cues.py").string(), kind, file.string()},
      .environment = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}},
      .workingFolder = std::nullopt};
  const auto result = runChildProcess(command, {}, Deadline::after(60));
  EXPECT_TRUE(result.succeeded()) << result.error;
  std::vector<ParsedCue> cues;
  const json::Value parsed = json::parse(result.output);
  for (const json::Value& entry : parsed.asArray()) {
    cues.push_back(
        cue(entry.at("start").asDouble(), entry.at("end").asDouble(), std::nullopt, entry.at("text").asString()));
  }
  return cues;
}

void expectSameTimesAndTexts(const std::vector<ParsedCue>& ours, const std::vector<ParsedCue>& reference) {
  ASSERT_EQ(ours.size(), reference.size());
  for (std::size_t index = 0; index < ours.size(); ++index) {
    EXPECT_NEAR(ours[index].start, reference[index].start, 1e-9) << index;
    EXPECT_NEAR(ours[index].end, reference[index].end, 1e-9) << index;
    EXPECT_EQ(ours[index].text, reference[index].text) << index;
  }
}

TEST(SubtitleAgreement, SRTCuesMatchTheReferenceReader) {
  const auto file = testDataPath("library/chats/ordinary.srt");
  const auto ours = SRTParser::parse(readFixtureFile(file));
  EXPECT_EQ(ours.size(), 6u);
  expectSameTimesAndTexts(ours, referenceCues("srt", file));
}

TEST(SubtitleAgreement, WebVTTCuesMatchTheReferenceReader) {
  const auto file = testDataPath("library/chats/ordinary.vtt");
  const auto ours = WebVTTParser::parse(readFixtureFile(file));
  ASSERT_EQ(ours.size(), 5u);
  EXPECT_EQ(ours[0].speaker, "Dana");
  EXPECT_EQ(ours[1].speaker, "Sam Reyes");
  expectSameTimesAndTexts(ours, referenceCues("vtt", file));
}

}  // namespace
}  // namespace tessaryn
