#include "tessaryn/foundation/core/on_failure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaryn {
namespace {

TEST(OnFailure, RunsOnlyWhenItsScopeIsLeftByAnException) {
  int cleanups = 0;
  {
    const OnFailure guard([&] { ++cleanups; });
  }
  EXPECT_EQ(cleanups, 0);

  EXPECT_THROW(
      {
        const OnFailure guard([&] { ++cleanups; });
        throw std::runtime_error("failed");
      },
      std::runtime_error);
  EXPECT_EQ(cleanups, 1);
}

// A guard in a destructor that runs while another exception unwinds belongs to a scope that succeeds.
TEST(OnFailure, AScopeThatSucceedsDuringUnwindingIsNoFailure) {
  int cleanups = 0;
  struct Unwinding {
    int* cleanups;
    ~Unwinding() {
      const OnFailure guard([this] { ++*cleanups; });
    }
  };
  EXPECT_THROW(
      {
        const Unwinding unwinding{&cleanups};
        throw std::runtime_error("failed");
      },
      std::runtime_error);
  EXPECT_EQ(cleanups, 0);
}

TEST(OnFailure, TheErrorUnderWayReachesTheCallerWhenTheCleanupFails) {
  try {
    const OnFailure guard([] { throw std::logic_error("cleanup failed"); });
    throw std::runtime_error("failed");
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "failed");
  }
}

}  // namespace
}  // namespace tessaryn
