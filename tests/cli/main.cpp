// The executable's tests run inside a desktop of their own, so that capture has windows to read and
// the probes ask a private accessibility bus.

#include <gtest/gtest.h>

#include "support/desktop/desktop_session.hpp"

int main(int argc, char** argv) {
  tessaryn::testing::enterDesktopSession(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
