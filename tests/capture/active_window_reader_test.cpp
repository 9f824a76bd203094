// Any client of the display may write the root's `_NET_ACTIVE_WINDOW`. The window it names is read
// only when the X server shows it in front: never one that was never mapped, nor one that another
// application's window covers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atspi/atspi-constants.h>

#include <cstdint>
#include <memory>
#include <sstream>

#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "support/desktop/front_window.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr const char* secretWord = "Quillfeather";
constexpr const char* frontText = "Nothing secret is in front.";

// The tree of a window of this process whose one label holds the secret word.
std::vector<BusPageNode> secretWindow() {
  std::vector<BusPageNode> nodes(3);
  nodes[0] = {.role = ATSPI_ROLE_APPLICATION, .name = "Vault", .children = {1}};
  nodes[1] = {.role = ATSPI_ROLE_FRAME, .name = "Vault", .active = true, .extents = {0, 0, 800, 600}, .children = {2}};
  nodes[2] = {.role = ATSPI_ROLE_LABEL,
              .text = std::string("The word behind is ") + secretWord + ", never to be read.",
              .extents = {10, 10, 600, 20}};
  return nodes;
}

bool holdsSecret(const ActivityReadResult& result) {
  return result.observation && result.observation->text.find(secretWord) != std::string::npos;
}

std::string describe(const ActivityReadResult& result) {
  return std::string(caseName(result.reason)) + (result.observation ? ": " + result.observation->text : "");
}

ActivityReadResult read(desktop::Desktop& desktop, const desktop::FrontApplication& front,
                        const std::vector<std::string>& allowed) {
  ActivityPreferences preferences;
  preferences.allowedAppIDs = allowed;
  return ActivityTextReader::read(desktop, front, preferences);
}

// The window that the root's `_NET_ACTIVE_WINDOW` names now.
std::optional<std::uint32_t> namedActiveWindow() {
  const auto output = commandOutput({"xdotool", "getactivewindow"});
  if (!output || output->empty()) return std::nullopt;
  return static_cast<std::uint32_t>(std::stoul(*output));
}

// Where the inside of a window lies on the screen, as the X server says.
std::optional<desktop::Rect> areaOf(std::uint32_t window) {
  const auto output = commandOutput({"xwininfo", "-id", std::to_string(window)});
  if (!output) return std::nullopt;
  desktop::Rect area;
  std::istringstream lines(*output);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.rfind(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const auto value = [&] { return std::stod(line.substr(colon + 1)); };
    if (key.ends_with("Absolute upper-left X")) area.x = value();
    if (key.ends_with("Absolute upper-left Y")) area.y = value();
    if (key.ends_with("Width")) area.width = value();
    if (key.ends_with("Height")) area.height = value();
  }
  return area;
}

bool moveToCorner(std::uint32_t window) {
  return runCommand({"xdotool", "windowmove", "--sync", std::to_string(window), "0", "0"}) == 0;
}

// A zenity dialog truly in front of the desktop, its text the one allowed application's that is
// not secret: the window that the X server shows, whatever the property comes to name.
class DialogInFront {
 public:
  DialogInFront(desktop::Desktop& desktop, int width, int height)
      : dialog_({"zenity", "--info", std::string("--text=") + frontText, "--title=In front",
                 "--width=" + std::to_string(width), "--height=" + std::to_string(height)},
                folder_ / "zenity.log") {
    if (!waitForFrontWindow(desktop, dialog_.pid(), "In front")) return;
    window_ = namedActiveWindow().value_or(0);
  }

  bool ready() const { return window_ != 0; }
  int pid() const { return dialog_.pid(); }
  std::uint32_t window() const { return window_; }

 private:
  TemporaryFolder folder_{"dialog"};
  LaunchedApplication dialog_;
  std::uint32_t window_ = 0;
};

// The property names a window of this process that the X server does not show in front: the
// desktop has no application in front, so nothing of it is read; named again, the dialog that is
// in front is read.
void expectOnlyTheDialogRead(desktop::Desktop& desktop, std::uint32_t hidden, const DialogInFront& dialog,
                             const std::vector<std::string>& allowed) {
  writeActiveWindow(hidden);
  ASSERT_EQ(namedActiveWindow(), hidden);
  if (const auto front = desktop.frontApplication()) {
    ADD_FAILURE() << "a window that is not shown names the application in front: " << front->name;
    EXPECT_FALSE(holdsSecret(read(desktop, *front, allowed)));
  }
  ASSERT_EQ(namedActiveWindow(), hidden) << "the window manager named another window meanwhile";

  writeActiveWindow(dialog.window());
  const auto inFront = present(desktop.frontApplication());
  EXPECT_EQ(inFront.pid, dialog.pid());
  const auto result = read(desktop, inFront, allowed);
  EXPECT_NE(present(result.observation).text.find(frontText), std::string::npos) << describe(result);
  EXPECT_FALSE(holdsSecret(result));
}

TEST(NamedActiveWindow, AWindowNeverMappedIsNotRead) {
  desktop::AtspiDesktop desktop;
  const auto bus = BusPageApplication::listed(secretWindow());
  const FrontWindow hidden(FrontBusApplication::programName(), "Never shown", FrontWindow::Shown::never);
  const DialogInFront dialog(desktop, 500, 200);
  ASSERT_TRUE(dialog.ready()) << "zenity did not come to the front";
  ASSERT_TRUE(waitUntil([&] { return desktop.application(getpid()).has_value(); }));

  expectOnlyTheDialogRead(desktop, hidden.id(), dialog, {FrontBusApplication::programName(), "Zenity"});
}

TEST(NamedActiveWindow, AWindowThatAnotherCoversIsNotRead) {
  desktop::AtspiDesktop desktop;
  const FrontBusApplication behind(secretWindow(), "Vault");
  ASSERT_TRUE(behind.ready()) << "the window of this process did not come to the front";
  const std::vector<std::string> allowed{behind.identifier(), "Zenity"};
  const auto shown = read(desktop, present(desktop.frontApplication()), allowed);
  EXPECT_TRUE(holdsSecret(shown)) << "while in front it is read: " << describe(shown);

  const DialogInFront dialog(desktop, 1200, 1000);
  ASSERT_TRUE(dialog.ready()) << "zenity did not come to the front";
  ASSERT_TRUE(moveToCorner(behind.windowID()) && moveToCorner(dialog.window()));
  ASSERT_TRUE(waitUntil([&] {
    const auto over = areaOf(dialog.window());
    const auto under = areaOf(behind.windowID());
    return over && under && over->contains(*under);
  })) << "the dialog does not cover the window behind";

  expectOnlyTheDialogRead(desktop, behind.windowID(), dialog, allowed);
}

}  // namespace
}  // namespace tessaryn::testing
