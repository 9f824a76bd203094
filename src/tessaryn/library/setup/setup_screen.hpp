#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessaryn {

/// The screens of the desktop application's setup. Other parts point the user at the screen that
/// fixes a problem, by this value or by a link "tessaryn://setup/<raw value>". Coded as the raw value.
enum class SetupScreen {
  permissions,
  recording,
  transcription,
  export_,
  pairing,
  activity,
  agents,
  search,
  chatSources,
  meetingDetection,
  myWords,
};

constexpr auto codingNames(SetupScreen) {
  using enum SetupScreen;
  return std::to_array<std::pair<SetupScreen, std::string_view>>({
      {permissions, "permissions"},
      {recording, "recording"},
      {transcription, "transcription"},
      {export_, "export"},
      {pairing, "pairing"},
      {activity, "activity"},
      {agents, "agents"},
      {search, "search"},
      {chatSources, "chat-sources"},
      {meetingDetection, "meeting-detection"},
      {myWords, "my-words"},
  });
}

/// Every screen, in the order the setup shows them.
inline constexpr std::array allSetupScreens = {
    SetupScreen::permissions, SetupScreen::recording,        SetupScreen::transcription, SetupScreen::export_,
    SetupScreen::pairing,     SetupScreen::activity,         SetupScreen::agents,        SetupScreen::search,
    SetupScreen::chatSources, SetupScreen::meetingDetection, SetupScreen::myWords};

/// "permissions", ..., "chat-sources", "meeting-detection", "my-words": lower-case letters and hyphens.
std::string_view rawValue(SetupScreen screen);

/// The screen whose raw value is exactly `rawValue`, or nothing.
std::optional<SetupScreen> setupScreen(std::string_view rawValue);

/// "tessaryn://setup/" followed by the raw value, which needs no percent-encoding.
std::string setupLink(SetupScreen screen);

/// The screen that a link names, or nothing. Only the exact form that `setupLink` writes qualifies:
/// the scheme "tessaryn" and host "setup" in lower case, no user, password or port, no query or
/// fragment (not even an empty one), and a path of one slash and a raw value, as written (a
/// percent-encoded letter or a trailing slash is no screen).
std::optional<SetupScreen> setupScreenOfLink(std::string_view link);

}  // namespace tessaryn
