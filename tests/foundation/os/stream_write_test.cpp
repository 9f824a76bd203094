#include "tessaryn/foundation/os/stream_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "tessaryn/foundation/os/process_pipe.hpp"

namespace tessaryn {
namespace {

std::string drain(int descriptor) {
  std::string read;
  char buffer[4096];
  ssize_t length;
  while ((length = ::read(descriptor, buffer, sizeof buffer)) > 0)
    read.append(buffer, static_cast<std::size_t>(length));
  return read;
}

// A non-blocking pipe takes less at once than is written, so the writer must wait and go on.
TEST(WriteWholeStream, WritesEveryByteThroughAFullNonBlockingPipe) {
  Pipe pipe = openPipe();
  ASSERT_EQ(::fcntl(pipe.writeEnd.get(), F_SETFL, O_NONBLOCK), 0);
  const std::string bytes(1 << 20, 'x');
  std::string read;
  std::thread reader([&] { read = drain(pipe.readEnd.get()); });
  writeWholeStream(pipe.writeEnd.get(), bytes);
  pipe.writeEnd.reset();
  reader.join();
  EXPECT_EQ(read, bytes);
}

// The process would die of SIGPIPE if the writer let the signal through.
TEST(WriteWholeStream, ReportsAGoneReaderAsAnError) {
  Pipe pipe = openPipe();
  pipe.readEnd.reset();
  try {
    writeWholeStream(pipe.writeEnd.get(), "line\n");
    FAIL() << "a write without a reader succeeded";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EPIPE);
  }
}

}  // namespace
}  // namespace tessaryn
