#include "support/unprivileged_child.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace tessaryn::testing {
namespace {

// The child's answer: a status byte ('0' for a result, '1' for a message) and then the text.
void writeAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string readAll(int descriptor) {
  std::string text;
  char block[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return text;
    text.append(block, static_cast<std::size_t>(count));
  }
}

void becomeUnprivileged() {
  if (::setgroups(0, nullptr) != 0 || ::setresgid(unprivilegedGroup, unprivilegedGroup, unprivilegedGroup) != 0 ||
      ::setresuid(unprivilegedUser, unprivilegedUser, unprivilegedUser) != 0) {
    throw std::system_error(errno, std::generic_category(), "giving up root");
  }
}

[[noreturn]] void answerAndExit(int descriptor, const std::function<std::string()>& body) {
  std::string answer;
  try {
    becomeUnprivileged();
    answer = "0" + body();
  } catch (const std::exception& error) {
    answer = std::string("1") + error.what();
  } catch (...) {
    answer = "1an exception that is no std::exception";
  }
  writeAll(descriptor, answer);
  ::_exit(0);
}

}  // namespace

void handToUnprivilegedUser(const std::filesystem::path& folder) {
  if (::lchown(folder.c_str(), unprivilegedUser, unprivilegedGroup) != 0) {
    throw std::system_error(errno, std::generic_category(), "lchown " + folder.string());
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (::lchown(entry.path().c_str(), unprivilegedUser, unprivilegedGroup) != 0) {
      throw std::system_error(errno, std::generic_category(), "lchown " + entry.path().string());
    }
  }
}

std::string runAsUnprivilegedUser(const std::function<std::string()>& body) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    ::close(pipe[0]);
    answerAndExit(pipe[1], body);
  }
  ::close(pipe[1]);
  const std::string answer = readAll(pipe[0]);
  ::close(pipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) {
    throw std::runtime_error("The unprivileged child did not end normally.");
  }
  if (answer.front() != '0') throw std::runtime_error("The unprivileged child failed: " + answer.substr(1));
  return answer.substr(1);
}

}  // namespace tessaryn::testing
