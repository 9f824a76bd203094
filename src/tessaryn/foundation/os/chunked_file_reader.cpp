#include "tessaryn/foundation/os/chunked_file_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

std::size_t bufferBytesFor(std::int64_t expectedBytes, std::size_t chunkBytes) {
  const auto chunk = static_cast<std::int64_t>(chunkBytes);
  return static_cast<std::size_t>(std::clamp<std::int64_t>(expectedBytes + 1, 1, std::max<std::int64_t>(chunk, 1)));
}

}  // namespace

ChunkedFileReader::ChunkedFileReader(std::filesystem::path path, std::int64_t expectedBytes, std::size_t chunkBytes)
    : path_(std::move(path)),
      file_(FileDescriptor::open(path_, O_RDONLY | O_NOFOLLOW)),
      buffer_(bufferBytesFor(expectedBytes, chunkBytes)) {}

std::string_view ChunkedFileReader::next() {
  std::size_t filled = 0;
  while (filled < buffer_.size()) {
    const ssize_t got = ::read(file_.get(), buffer_.data() + filled, buffer_.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError("read", path_);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return {buffer_.data(), filled};
}

void ChunkedFileReader::close() { file_.close(path_); }

}  // namespace tessaryn
