#include "tessaryn/foundation/core/cancelled.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <stop_token>

namespace tessaryn {
namespace {

std::exception_ptr thrown(const auto& error) { return std::make_exception_ptr(error); }

TEST(Cancelled, IsToldApartFromEveryErrorWhileHeld) {
  EXPECT_TRUE(isCancellation(thrown(Cancelled())));
  EXPECT_FALSE(isCancellation(thrown(std::runtime_error("The disk is full."))));
  EXPECT_FALSE(isCancellation(thrown(42)));
  EXPECT_FALSE(isCancellation(nullptr));

  std::stop_source stop;
  EXPECT_NO_THROW(throwIfCancelled(stop.get_token()));
  stop.request_stop();
  EXPECT_THROW(throwIfCancelled(stop.get_token()), Cancelled);
}

}  // namespace
}  // namespace tessaryn
