#include "support/desktop/live_desktop.hpp"

#include <spawn.h>
#include <sys/wait.h>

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
