#include "tessaryn/foundation/os/resident_memory.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace tessaryn {
namespace {

// The file holds seven numbers of pages; the first two are all that is read.
constexpr std::size_t statmBytes = 128;

std::optional<std::string_view> readStatm(char (&buffer)[statmBytes]) {
  int descriptor;
  do {
    descriptor = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return std::nullopt;
  ssize_t length;
  do {
    length = ::read(descriptor, buffer, sizeof(buffer));
  } while (length < 0 && errno == EINTR);
  ::close(descriptor);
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

void releaseFreeMemory() { malloc_trim(0); }

}  // namespace tessaryn
