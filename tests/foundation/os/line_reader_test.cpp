#include "tessaryn/foundation/os/line_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/error_message.hpp"
#include "support/interrupting_signal.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

constexpr const char* overLimit = "Activity message exceeds its limit.";
constexpr const char* unreadable = "Activity connection could not be read.";
constexpr const char* incomplete = "Incomplete activity message.";

// A pipe whose two ends close with the object.
class Pipe {
 public:
  explicit Pipe(int flags = 0) {
    if (::pipe2(ends_, O_CLOEXEC | flags) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    ::close(ends_[0]);
    closeWriting();
  }
  int reading() const { return ends_[0]; }
  int writing() const { return ends_[1]; }
  void write(const std::string& bytes) const {
    if (::write(ends_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("short write to a pipe");
    }
  }
  void closeWriting() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

// A reader over `input` and then the end of input.
struct Fed {
  explicit Fed(const std::string& input, std::int64_t maximumBytes) : reader(pipe.reading(), maximumBytes) {
    pipe.write(input);
    pipe.closeWriting();
  }
  Pipe pipe;
  ActivityLineReader reader;
};

std::string errorOf(ActivityLineReader& reader) {
  return testing::errorMessageOf([&] { reader.readLine(); }, "(no error)");
}

TEST(ActivityLineReader, ReturnsEachLineWithoutItsNewline) {
  Fed fed("first\n\nthird\r\n", 100);
  EXPECT_EQ(fed.reader.readLine(), "first");
  EXPECT_EQ(fed.reader.readLine(), "");
  EXPECT_EQ(fed.reader.readLine(), "third\r");
  EXPECT_EQ(fed.reader.readLine(), std::nullopt);
  EXPECT_EQ(fed.reader.readLine(), std::nullopt);
}

TEST(ActivityLineReader, AnswersTheSecondLineOfOneReadWithoutReadingAgain) {
  // The read end never blocks, so another read would fail rather than wait.
  Pipe pipe(O_NONBLOCK);
  ActivityLineReader reader(pipe.reading(), 100);
  pipe.write("one\ntwo\n");
  EXPECT_EQ(reader.readLine(), "one");
  EXPECT_EQ(reader.readLine(), "two");
  EXPECT_EQ(errorOf(reader), unreadable);
}

TEST(ActivityLineReader, AcceptsExactlyTheLimit) {
  Fed exact("abcde\n", 5);
  EXPECT_EQ(exact.reader.readLine(), "abcde");
  Fed over("abcdef\n", 5);
  EXPECT_EQ(errorOf(over.reader), overLimit);
  // Without a newline in sight, the reader stops as soon as it holds more than the limit.
  Pipe endless(O_NONBLOCK);
  ActivityLineReader reader(endless.reading(), 5);
  endless.write("abcdefgh");
  EXPECT_EQ(errorOf(reader), overLimit);
}

TEST(ActivityLineReader, RefusesAnIncompleteLastLine) {
  Fed fed("whole\npart", 100);
  EXPECT_EQ(fed.reader.readLine(), "whole");
  EXPECT_EQ(errorOf(fed.reader), incomplete);
  Fed empty("", 100);
  EXPECT_EQ(empty.reader.readLine(), std::nullopt);
}

TEST(ActivityLineReader, ClampsItsLimit) {
  const struct {
    std::int64_t given;
    std::size_t used;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {16777216, 8388608}};
  for (const auto& test : cases) {
    Pipe pipe;
    EXPECT_EQ(ActivityLineReader(pipe.reading(), test.given).maximumBytes(), test.used) << test.given;
  }
  Fed fed("a\nab\n", 0);
  EXPECT_EQ(fed.reader.readLine(), "a");
  EXPECT_EQ(errorOf(fed.reader), overLimit);
}

TEST(ActivityLineReader, ReadsTheLongestLineAndNoMore) {
  const testing::TemporaryFolder temporary;
  const std::string longest(ActivityLineReader::largestLimit, 'x');
  testing::writeFixtureFile(temporary / "lines", longest + "\n" + longest + "y\n");
  const int file = ::open((temporary / "lines").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ActivityLineReader reader(file, ActivityLineReader::largestLimit);
  EXPECT_EQ(reader.readLine(), longest);
  EXPECT_EQ(errorOf(reader), overLimit);
  ::close(file);
}

TEST(ActivityLineReader, FailsOnADescriptorThatCannotBeRead) {
  Pipe pipe;
  ActivityLineReader reader(pipe.writing(), 100);
  EXPECT_EQ(errorOf(reader), unreadable);
}

TEST(ActivityLineReader, RetriesAnInterruptedReadAndKeepsWhatItHolds) {
  Pipe pipe;
  ActivityLineReader reader(pipe.reading(), 100);
  const testing::InterruptingSignal interruption;
  const pthread_t waiter = ::pthread_self();
  std::thread writer([&] {
    pipe.write("hel");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    interruption.sendTo(waiter);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pipe.write("lo\n");
  });
  std::optional<std::string> line;
  const std::string error = [&] {
    try {
      line = reader.readLine();
      return std::string();
    } catch (const std::exception& thrown) {
      return std::string(thrown.what());
    }
  }();
  writer.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(line, "hello");
  EXPECT_EQ(interruption.deliveries(), 1);
}

}  // namespace
}  // namespace tessaryn
