#include "tessaryn/library/store/streamed_document.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t readBlockBytes = std::size_t{64} * 1024;

}  // namespace

void forEachDocumentBlock(const FileDescriptor& document, const std::filesystem::path& path,
                          const std::function<void(std::string_view block)>& take) {
  std::array<char, readBlockBytes> block{};
  for (;;) {
    const ssize_t count = ::read(document.get(), block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throwFileError("read", path);
    if (count == 0) return;
    take(std::string_view(block.data(), static_cast<std::size_t>(count)));
  }
}

}  // namespace tessaryn
