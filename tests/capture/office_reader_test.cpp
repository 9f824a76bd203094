// The reader against a real office suite: LibreOffice Writer showing a short document opened
// read-only, through its GTK 3 toolkit. Its window holds a menu bar whose closed menus hold their
// items, none of them on screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/counting_desktop.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* documentName = "survey.fodt";
constexpr const char* writerIdentifier = "libreoffice-writer";

// The document's headings and paragraphs, in their order.
const std::vector<std::string> documentPieces = {
    "Harbour survey notes",
    "The survey found seven moorings along the eastern quay.",
    "Tides and depths",
    "Depths were sounded at low water on three mornings.",
};

// A flat text document of headings and paragraphs.
std::string surveyDocument() {
  std::string body;
  for (std::size_t index = 0; index < documentPieces.size(); ++index) {
    const bool heading = index % 2 == 0;
    body += heading ? "<text:h text:outline-level=\"1\">" : "<text:p>";
    body += documentPieces[index];
    body += heading ? "</text:h>\n" : "</text:p>\n";
  }
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
)" + body +
         "</office:text></office:body></office:document>\n";
}

// A profile that shows no tip of the day and no first-start notice over the document.
constexpr const char* quietProfile = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
</oor:items>
)";

// Writer in its GTK 3 form, with a profile of its own, never offering to restore a document.
std::vector<std::string> writerCommand(const TemporaryFolder& folder) {
  return {"env",
          "SAL_USE_VCLPLUGIN=gtk3",
          "libreoffice",
          "-env:UserInstallation=file://" + (folder / "profile").string(),
          "--norestore",
          "--view",
          (folder / documentName).string()};
}

// Whether the front window has kept its place for a second: Writer titles its window before it has
// laid it out, and a read of a window that moves or grows under it is thrown away.
bool windowHasSettled(desktop::Desktop& desktop, int pid) {
  const auto frameNow = [&]() -> std::optional<desktop::Rect> {
    const auto root = desktop.application(pid);
    const auto window = root ? desktop.focusedWindow(*root) : std::nullopt;
    if (!window) return std::nullopt;
    return desktop.inspect(*window).frame;
  };
  const auto before = frameNow();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return before && before == frameNow();
}

std::string joinedBlocks(const ActivityObservation& observation) {
  std::string text;
  if (!observation.textEvidence) return text;
  for (const auto& block : observation.textEvidence->blocks) text += block.text + "\n";
  return text;
}

// Writer showing the survey document, read once its window has settled.
class OfficeSuite : public ::testing::Test {
 protected:
  // The reads of Writer's window in front, one after the other on the unchanged screen; each test
  // asks them once.
  std::vector<ActivityReadResult> readWriter(int reads = 1) {
    writeFixtureFile(folder_ / documentName, surveyDocument());
    writeFixtureFile(folder_ / "profile" / "user" / "registrymodifications.xcu", quietProfile);
    LaunchedApplication writer(writerCommand(folder_), folder_ / "writer.log");
    desktop::AtspiDesktop desktop;
    // Writer's window is titled after the document once it has loaded it; its process is the one
    // that the launcher started, so the window is waited for by its title alone.
    EXPECT_TRUE(waitUntil([&] { return frontWindowTitle().value_or("").starts_with(documentName); }))
        << "Writer did not show the document";
    // Writer's windows are made by soffice.bin, which its desktop entry does not start, so the
    // desktop gives it no identifier yet (see docs/capture.md); here it is known by its entry's.
    CountingDesktop named(desktop);
    named.changeFront = [](std::optional<desktop::FrontApplication> front) {
      if (front) front->bundleIdentifier = writerIdentifier;
      return front;
    };
    const auto front = present(named.frontApplication());
    EXPECT_TRUE(waitUntil([&] { return windowHasSettled(desktop, front.pid); })) << "Writer's window kept moving";
    // The suite's one process makes the windows of all its entries, so all of them are allowed.
    ActivityPreferences preferences;
    preferences.allowedAppIDs = identifiersOf(front);
    std::vector<ActivityReadResult> results;
    results.reserve(static_cast<std::size_t>(reads));
    for (int read = 0; read < reads; ++read) results.push_back(ActivityTextReader::read(named, front, preferences));
    return results;
  }

 private:
  TemporaryFolder folder_{"writer"};
};

// Two reads of the unchanged screen give the same text, and both are complete.
TEST_F(OfficeSuite, ReadsAReadOnlyDocumentWithoutAGapForItsClosedMenus) {
  const auto results = readWriter(2);
  std::vector<std::string> texts;
  for (const auto& result : results) {
    SCOPED_TRACE("read " + std::to_string(texts.size() + 1));
    ASSERT_TRUE(result.observation) << caseName(result.reason);
    const auto& observation = present(result.observation);
    const std::string& text = texts.emplace_back(joinedBlocks(observation));
    std::size_t after = 0;
    for (const auto& piece : documentPieces) {
      const auto at = text.find(piece);
      EXPECT_TRUE(at != std::string::npos && at >= after) << piece << " in:\n" << text;
      if (at != std::string::npos) after = at;
    }
    const auto& diagnostics = present(observation.captureDiagnostics);
    EXPECT_EQ(std::ranges::find(diagnostics.reasons, ActivityCaptureGap::unreadableChildren), diagnostics.reasons.end())
        << "a closed menu's items are not on screen";
    EXPECT_EQ(diagnostics.unknownCoverageGaps, 0) << text;
    EXPECT_EQ(observation.captureLimited, false) << text;
  }
  EXPECT_EQ(texts.front(), texts.back());
}

// The labels of the status bar answer nothing to a range that ends past their length.
TEST_F(OfficeSuite, ReadsTheStatusBar) {
  const auto result = readWriter().front();
  ASSERT_TRUE(result.observation) << caseName(result.reason);
  const std::string text = joinedBlocks(present(result.observation));
  EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
  EXPECT_NE(text.find("words"), std::string::npos) << text;
}

}  // namespace
}  // namespace tessaryn::testing
