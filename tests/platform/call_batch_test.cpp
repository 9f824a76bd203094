// Answers copied out of a batch in turn: once the copies take memory past the read's bound, the
// first answer after is passed over, and every one left; memory is asked of the process only as
// often as the copies have grown by enough to matter.

#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/call_limit.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

namespace tessaryn::testing {
namespace {

using desktop::bus::CallBatch;

struct Turns {
  const char* what;
  std::uint64_t bytesEach;
  /// What the memory says each time it is asked; the last answer holds from then on.
  std::vector<bool> withinMemory;
  std::vector<int> copied;
  std::vector<int> passedOver;
};

TEST(CallBatch, CopiesAnswersInTurnUntilMemoryPassesItsBound) {
  constexpr std::uint64_t check = CallBatch::memoryCheckBytes;
  const Turns cases[] = {
      {"small copies never ask the memory", 100, {false}, {0, 1, 2, 3}, {}},
      {"memory within its bound", check, {true}, {0, 1, 2, 3}, {}},
      {"memory past its bound once the copies could tell", check / 2, {false}, {0, 1}, {2, 3}},
      {"memory asked again after as many bytes more", check, {true, false}, {0, 1}, {2, 3}},
  };
  for (const auto& turns : cases) {
    SCOPED_TRACE(turns.what);
    std::size_t asked = 0;
    const auto withinMemory = [&] {
      const bool answer = turns.withinMemory[std::min(asked, turns.withinMemory.size() - 1)];
      ++asked;
      return answer;
    };
    desktop::bus::Connection connection;
    connection.limitCalls(
        desktop::CallLimit{.deadline = Deadline::never(), .stop = {}, .isWithinMemory = withinMemory});
    CallBatch batch(connection);
    std::vector<int> copied;
    std::vector<int> passedOver;
    const auto copy = [&](int answer) {
      copied.push_back(answer);
      return CallBatch::Copied{.bytes = turns.bytesEach, .calls = std::array<std::size_t, 0>{}};
    };
    batch.copyInTurn(std::array{0, 1, 2, 3}, copy, [&](int answer) { passedOver.push_back(answer); });
    EXPECT_EQ(copied, turns.copied);
    EXPECT_EQ(passedOver, turns.passedOver);
  }
}

}  // namespace
}  // namespace tessaryn::testing
