#include "tessaryn/activity/blocks/text_block.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tessaryn/activity/blocks/app_diagnostic.hpp"
#include "tessaryn/activity/blocks/ocr_diagnostics.hpp"
#include "tessaryn/activity/blocks/text_evidence.hpp"

namespace tessaryn {
namespace {

ActivityTextBlock piece(std::string text, std::optional<Uuid> logical, std::optional<std::int64_t> offset) {
  ActivityTextBlock block;
  block.id = Uuid::random();
  block.text = std::move(text);
  block.logicalBlockID = logical;
  block.originalUTF16Offset = offset;
  return block;
}

TEST(ActivityTextBlock, JoinsPiecesOfOneTextWhereTheyWereCut) {
  const Uuid logical = Uuid::random();
  // Two letters and an emoji outside the basic plane: four UTF-16 units, three characters.
  const std::string first = "ab\xF0\x9F\x98\x80";
  EXPECT_EQ(ActivityTextBlock::joinedText({piece(first, logical, 0), piece("cd", logical, 4)}), first + "cd");
  EXPECT_EQ(ActivityTextBlock::joinedText({piece(first, logical, 0), piece("cd", logical, 3)}), first + "\ncd");
  EXPECT_EQ(ActivityTextBlock::joinedText({piece(first, logical, 0), piece("cd", Uuid::random(), 4)}), first + "\ncd");
  EXPECT_EQ(ActivityTextBlock::joinedText({piece(first, logical, 0), piece("cd", logical, std::nullopt)}),
            first + "\ncd");
  // Without an offset the first piece is taken to start at -1.
  EXPECT_EQ(ActivityTextBlock::joinedText({piece("xy", logical, std::nullopt), piece("z", logical, 1)}), "xyz");
  EXPECT_EQ(ActivityTextBlock::joinedText({piece("a", std::nullopt, 0), piece("b", std::nullopt, 1)}), "a\nb");
  EXPECT_EQ(ActivityTextBlock::joinedText({}), "");
}

TEST(ActivityTextBlock, AnOffsetNearTheIntegerLimitContinuesNothing) {
  const Uuid logical = Uuid::random();
  const auto last = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(ActivityTextBlock::joinedText({piece("ab", logical, last - 1), piece("c", logical, last)}), "ab\nc");
}

TEST(ActivityTextBlock, CountsCharactersNotBytes) {
  EXPECT_EQ(
      ActivityTextBlock::totalCharacters({piece("e\xCC\x81", std::nullopt, std::nullopt),
                                          piece("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!", std::nullopt, std::nullopt)}),
      3);
  EXPECT_EQ(ActivityTextBlock::totalCharacters({}), 0);
}

TEST(ActivityTextBlock, SignatureKeyNamesSourceTextAndDocument) {
  ActivityTextBlock block = piece("Body", std::nullopt, std::nullopt);
  block.source = ActivityCaptureMethod::localOCR;
  EXPECT_EQ(block.signatureKey(), "localOCR:Body:::");
  block.documentContext = ActivityDocumentContext{"doc", "Doc", std::nullopt};
  EXPECT_EQ(block.signatureKey(), "localOCR:Body:doc:Doc:");
  block.documentContext->locator = "https://example.com/a";
  EXPECT_EQ(block.signatureKey(), "localOCR:Body:doc:Doc:https://example.com/a");
}

TEST(ActivityTextEvidence, CountsOmissionsUpToTheirCaps) {
  ActivityTextEvidence evidence = ActivityTextEvidence::make({}, 0, 0, false);
  EXPECT_FALSE(evidence.incomplete);
  EXPECT_TRUE(ActivityTextEvidence::make({}, 0, 1, false).incomplete);
  evidence.recordOmission(piece("e\xCC\x81tude", std::nullopt, std::nullopt));
  EXPECT_EQ(evidence.omittedBlocks, 1);
  EXPECT_EQ(evidence.omittedCharacters, 5);
  EXPECT_TRUE(evidence.incomplete);
  evidence.omittedBlocks = 5000000;  // a decoded count past its cap settles at the cap
  evidence.omittedCharacters = std::numeric_limits<std::int64_t>::max();
  evidence.recordOmission(piece("x", std::nullopt, std::nullopt));
  EXPECT_EQ(evidence.omittedBlocks, 1000000);
  EXPECT_EQ(evidence.omittedCharacters, 10000000);
}

TEST(ActivityTextEvidence, MeasuresItsCompactForm) {
  const auto evidence = ActivityTextEvidence::make({}, 0, 0, false);
  EXPECT_EQ(ActivityTextEvidence::encodedData(evidence),
            R"({"blocks":[],"incomplete":false,"omittedBlocks":0,"omittedCharacters":0})");
  EXPECT_EQ(ActivityTextEvidence::encodedByteCount(evidence), 72);
  auto unencodable = evidence;
  unencodable.blocks.push_back(piece("x", std::nullopt, std::nullopt));
  unencodable.blocks[0].confidence = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ActivityTextEvidence::encodedByteCount(unencodable), std::numeric_limits<std::int64_t>::max());
}

TEST(ActivityOCRDiagnostics, ChecksCropImageAndLines) {
  const ActivityOCRDiagnostics valid{"main", 0.5, 0, 0.501, 1, 2048, 1, 1024, 1024, 1};
  EXPECT_TRUE(valid.isValid());
  const auto changed = [&](auto change) {
    ActivityOCRDiagnostics diagnostics = valid;
    change(diagnostics);
    return diagnostics.isValid();
  };
  EXPECT_FALSE(changed([](auto& d) { d.cropWidth = 0.502; }));
  EXPECT_FALSE(changed([](auto& d) { d.cropHeight = 0; }));
  EXPECT_FALSE(changed([](auto& d) { d.meanConfidence = 1.01; }));
  EXPECT_FALSE(changed([](auto& d) { d.pixelWidth = 2049; }));
  EXPECT_FALSE(changed([](auto& d) { d.pixelHeight = 0; }));
  EXPECT_FALSE(changed([](auto& d) { d.recognizedLines = 1025; }));
  EXPECT_FALSE(changed([](auto& d) { d.rejectedLines = d.recognizedLines + 1; }));
  EXPECT_TRUE(changed([](auto& d) { d.region = std::string(40, 'r'); }));
  EXPECT_FALSE(changed([](auto& d) { d.region = std::string(41, 'r'); }));
}

TEST(ActivityAppDiagnostic, CutsIdentifierAndNameByCharacters) {
  const auto diagnostic = ActivityAppDiagnostic::make(std::string(250, 'b'), std::string(100, 'n'),
                                                      ActivityCaptureReason::capturing, Date());
  EXPECT_EQ(diagnostic.bundleID, std::string(200, 'b'));
  EXPECT_EQ(diagnostic.appName, std::string(100, 'n'));
  std::string accented;
  for (int index = 0; index < 101; ++index) accented += "e\xCC\x81";
  EXPECT_EQ(ActivityAppDiagnostic::make("b", accented, ActivityCaptureReason::idle, Date()).appName.size(), 300u);
}

}  // namespace
}  // namespace tessaryn
