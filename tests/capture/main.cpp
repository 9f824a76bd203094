// The capture tests that need a desktop run inside a desktop of their own.

#include <gtest/gtest.h>

#include "support/desktop/desktop_session.hpp"

int main(int argc, char** argv) {
  tessaryn::testing::enterDesktopSession(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
