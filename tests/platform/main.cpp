// The desktop tests need a display, a session bus and an accessibility bus of their own. Started
// anywhere else, the program starts itself again inside `desktop-session`, which makes them and
// clears the environment; inside, it runs the tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (std::getenv("TESSARYN_DESKTOP_SESSION") == nullptr) {
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(TESSARYN_DESKTOP_SESSION_SCRIPT));
    char self[] = "/proc/self/exe";
    std::vector<char> resolved(4096);
    const auto length = readlink(self, resolved.data(), resolved.size() - 1);
    arguments.push_back(length > 0 ? resolved.data() : argv[0]);
    for (int index = 1; index < argc; ++index) arguments.push_back(argv[index]);
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    std::perror("Could not start the desktop session");
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
