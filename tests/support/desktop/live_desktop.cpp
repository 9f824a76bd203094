#include "support/desktop/live_desktop.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tessaryn/foundation/core/deadline.hpp"

extern char** environ;

namespace tessaryn::testing {

namespace {

constexpr int childPage = 64;

void visit(desktop::Desktop& desktop, const desktop::Element& element, int depth, std::size_t maximum,
           std::vector<WalkedElement>& walk) {
  if (walk.size() >= maximum) return;
  WalkedElement walked{element, desktop.inspect(element),
                       desktop.string(element, desktop::StringAttribute::title).value_or(""), std::nullopt, depth};
  if (walked.info.role == desktop::Role::staticText || walked.info.role == desktop::Role::textArea) {
    walked.value = desktop.string(element, desktop::StringAttribute::value);
  }
  const bool enter = walked.info.role != desktop::Role::none;
  walk.push_back(std::move(walked));
  if (!enter) return;
  for (int offset = 0;; offset += childPage) {
    const auto page = desktop.children(element, offset, childPage);
    if (!page) return;
    for (const auto& child : *page) visit(desktop, child, depth + 1, maximum, walk);
    if (static_cast<int>(page->size()) < childPage) return;
  }
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, double seconds) {
  const auto deadline = Deadline::after(seconds);
  while (!condition()) {
    if (deadline.hasPassed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

int runCommand(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::optional<std::string> commandOutput(const std::vector<std::string>& arguments) {
  int pipeEnds[2] = {-1, -1};
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string output;
  if (failed == 0) {
    char buffer[4096];
    for (ssize_t got = 0; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  }
  close(pipeEnds[0]);
  if (failed != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

std::optional<std::string> desktopAccessibilityBusAddress() {
  sd_bus* session = nullptr;
  sd_bus_message* reply = nullptr;
  const char* address = nullptr;
  std::optional<std::string> found;
  if (sd_bus_open_user(&session) >= 0 &&
      sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, &reply, "") >=
          0 &&
      sd_bus_message_read(reply, "s", &address) >= 0) {
    found = address;
  }
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(session);
  return found;
}

bool giveInput() {
  return runCommand({"xdotool", "mousemove_relative", "--", "1", "0"}) == 0 &&
         runCommand({"xdotool", "mousemove_relative", "--", "-1", "0"}) == 0;
}

std::vector<std::string> identifiersOf(const desktop::FrontApplication& front) {
  std::vector<std::string> identifiers;
  if (front.bundleIdentifier) identifiers.push_back(*front.bundleIdentifier);
  for (const auto& other : front.otherEntries) {
    if (other.couldBeTheWindow && other.bundleIdentifier) identifiers.push_back(*other.bundleIdentifier);
  }
  return identifiers;
}

std::optional<std::string> frontWindowTitle() {
  auto title = commandOutput({"xdotool", "getactivewindow", "getwindowname"});
  if (title && !title->empty() && title->back() == '\n') title->pop_back();
  return title;
}

bool waitForFrontWindow(desktop::Desktop& desktop, int pid, const std::string& title, double seconds) {
  return waitUntil(
      [&] {
        const auto front = desktop.frontApplication();
        return front && front->pid == pid && frontWindowTitle().value_or("").starts_with(title);
      },
      seconds);
}

bool waitForScrolledToEnd(int pid, double seconds) {
  return runCommand(
             {"/usr/bin/python3", TESSARYN_SCROLLED_TO_END_SCRIPT, std::to_string(pid), std::to_string(seconds)}) == 0;
}

std::vector<WalkedElement> walkTree(desktop::Desktop& desktop, const desktop::Element& root,
                                    std::size_t maximumElements) {
  std::vector<WalkedElement> walk;
  visit(desktop, root, 0, maximumElements, walk);
  return walk;
}

std::optional<WalkedElement> firstWithRole(const std::vector<WalkedElement>& walk, desktop::Role role) {
  for (const auto& walked : walk) {
    if (walked.info.role == role) return walked;
  }
  return std::nullopt;
}

}  // namespace tessaryn::testing
