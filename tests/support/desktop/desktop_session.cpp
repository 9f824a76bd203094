#include "support/desktop/desktop_session.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tessaryn::testing {

void enterDesktopSession(int argc, char** argv) {
  if (std::getenv("TESSARYN_DESKTOP_SESSION") != nullptr) return;
  std::vector<char> self(4096);
  const auto length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(TESSARYN_DESKTOP_SESSION_SCRIPT));
  arguments.push_back(length > 0 ? self.data() : argv[0]);
  for (int index = 1; index < argc; ++index) arguments.push_back(argv[index]);
  arguments.push_back(nullptr);
  execv(arguments[0], arguments.data());
  std::perror("Could not start the desktop session");
  std::exit(1);
}

}  // namespace tessaryn::testing
