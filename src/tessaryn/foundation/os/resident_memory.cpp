#include "tessaryn/foundation/os/resident_memory.hpp"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace tessaryn {
namespace {

// The file holds seven numbers of pages; the first two are all that is read.
constexpr std::size_t statmBytes = 128;

// This process's statistics file, kept open by each thread that samples and read again from its
// start for each sample: one read instead of an open, a read and a close, between every two steps
// of a walk. A child made by fork opens its own, since the one inherited is its parent's.
class StatmFile {
 public:
  StatmFile() = default;
  StatmFile(const StatmFile&) = delete;
  StatmFile& operator=(const StatmFile&) = delete;
  ~StatmFile() { closeDescriptor(); }

  int descriptor() {
    if (descriptor_ >= 0 && owner_ == ::getpid()) return descriptor_;
    closeDescriptor();
    do {
      descriptor_ = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    } while (descriptor_ < 0 && errno == EINTR);
    owner_ = ::getpid();
    return descriptor_;
  }

 private:
  void closeDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

  int descriptor_ = -1;
  pid_t owner_ = 0;
};

std::optional<std::string_view> readStatm(char (&buffer)[statmBytes]) {
  thread_local StatmFile file;
  const int descriptor = file.descriptor();
  if (descriptor < 0) return std::nullopt;
  ssize_t length;
  do {
    length = ::pread(descriptor, buffer, sizeof(buffer), 0);
  } while (length < 0 && errno == EINTR);
  if (length <= 0) return std::nullopt;
  return std::string_view(buffer, static_cast<std::size_t>(length));
}

// The second number: resident pages.
std::optional<std::int64_t> residentPages(std::string_view text) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  text.remove_prefix(space + 1);
  std::int64_t pages = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pages);
  if (error != std::errc() || end == text.data() || pages < 0) return std::nullopt;
  return pages;
}

}  // namespace

std::optional<std::int64_t> residentMemoryBytes() {
  char buffer[statmBytes];
  const auto text = readStatm(buffer);
  if (!text) return std::nullopt;
  const auto pages = residentPages(*text);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (!pages || pageSize <= 0) return std::nullopt;
  return *pages * static_cast<std::int64_t>(pageSize);
}

}  // namespace tessaryn
