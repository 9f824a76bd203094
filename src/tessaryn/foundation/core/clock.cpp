#include "tessaryn/foundation/core/clock.hpp"

#include <chrono>

namespace tessaryn {
namespace {

class SystemClock final : public Clock {
 public:
  Date now() const override {
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since1970).count();
    return Date::fromSecondsSince1970(static_cast<double>(milliseconds) / 1000);
  }
};

}  // namespace

const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace tessaryn
