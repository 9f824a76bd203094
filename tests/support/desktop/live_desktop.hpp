#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/desktop.hpp"

namespace tessaryn::testing {

/// How long a test waits for an application to show something. Applications start slowly on a
/// busy machine, and a wait ends as soon as its condition holds.
inline constexpr double patientSeconds = 90;

/// Asks `condition` again and again until it holds or `seconds` pass; answers whether it held.
bool waitUntil(const std::function<bool()>& condition, double seconds = patientSeconds);

/// Runs a command to its end; answers its exit status, or -1 when it could not run or was killed.
int runCommand(const std::vector<std::string>& arguments);
/// Runs a command to its end; answers what it wrote on its standard output, or nothing when it
/// could not run or did not exit with status 0.
std::optional<std::string> commandOutput(const std::vector<std::string>& arguments);

/// The address of the test desktop's accessibility bus, as its session bus names it; nothing when
/// the session bus cannot be reached or does not answer.
std::optional<std::string> desktopAccessibilityBusAddress();

/// Moves the pointer one pixel and back, as a user's hand does: the recorder rests once the desktop
/// has had no input for a while, and a test that runs late in a long session would find it idle.
/// Answers whether the display took the input.
bool giveInput();

/// The identifiers of every application that the window in front could be, its own first: the
/// desktop reads it only when the preferences allow them all.
std::vector<std::string> identifiersOf(const desktop::FrontApplication& front);

/// The title of the window in front, as the window manager shows it; nothing without one.
std::optional<std::string> frontWindowTitle();
/// Waits until the window in front belongs to `pid` and its title begins with `title`. Neither is a
/// question to the application's accessibility tree, so a test can wait on them before it reads
/// the window for the first time.
bool waitForFrontWindow(desktop::Desktop& desktop, int pid, const std::string& title, double seconds = patientSeconds);
/// Waits until the vertical scroll bars of the application's windows stand at their ends, as once
/// the user has scrolled all the way down. Only the scroll bars are asked, never the text, so a test
/// can wait on this before it reads a scrolled window.
bool waitForScrolledToEnd(int pid, double seconds = patientSeconds);

/// The recorder samples on a tick of this many seconds, and reads again at the next tick a window
/// that it found without text.
inline constexpr double recorderTickSeconds = 2;
/// The seconds after its first sample at which the recorder samples a window that stays without
/// text: at the next tick, then after its wait of 5 s doubled for each unchanged sample.
inline constexpr double recorderSamplesOfAnEmptyWindow[] = {0, 2, 12, 32, 72};

/// One element met in a walk, with what the walk read of it.
struct WalkedElement {
  desktop::Element element;
  desktop::ElementInfo info;
  std::string title;
  std::optional<std::string> value;  ///< Read for static texts and text areas.
  int depth = 0;
};

/// The elements below `root` (itself included) in depth-first order, reading children in pages as
/// the text reader does. Subtrees below `Role::none` are not entered.
std::vector<WalkedElement> walkTree(desktop::Desktop& desktop, const desktop::Element& root,
                                    std::size_t maximumElements = 20000);

/// The first element of a walk with the role; nothing when none has it.
std::optional<WalkedElement> firstWithRole(const std::vector<WalkedElement>& walk, desktop::Role role);

}  // namespace tessaryn::testing
