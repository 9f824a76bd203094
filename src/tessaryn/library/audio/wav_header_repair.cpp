#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/library/audio/positioned_file.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/audio/wav_layout.hpp"

namespace tessaryn {
namespace {

constexpr std::int64_t riffSizeOffset = 4;
constexpr std::int64_t largestChunkSize = 0xFFFFFFFF;

[[noreturn]] void refuse(const std::filesystem::path& file, std::errc reason) {
  throw std::filesystem::filesystem_error("repair", file, std::make_error_code(reason));
}

// The repair writes into the file it names, so it must not be led through a link to some other
// file, nor block on a pipe or device put in its place.
PositionedFile openPlainFile(const std::filesystem::path& file, int access) {
  PositionedFile opened(file, access | O_NOFOLLOW | O_NONBLOCK);
  const struct stat status = opened.status();
  if (S_ISDIR(status.st_mode)) refuse(file, std::errc::is_a_directory);
  if (!S_ISREG(status.st_mode)) refuse(file, std::errc::invalid_argument);
  return opened;
}

bool isSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string sizeField(std::int64_t size) {
  std::string bytes;
  appendLittleEndian32(bytes, static_cast<std::uint32_t>(std::min(size, largestChunkSize)));
  return bytes;
}

}  // namespace

bool WAVInfo::repairUnfinishedHeader(const std::filesystem::path& file) {
  const PositionedFile reader = openPlainFile(file, O_RDONLY);
  const Layout layout = readWAVLayout(reader);
  if (!layout.info.recoveredUnfinishedRecording) return false;

  const PositionedFile writer = openPlainFile(file, O_WRONLY);
  // Another file put under the name since it was read would get sizes that are not its own.
  if (!isSameFile(reader.status(), writer.status())) refuse(file, std::errc::resource_unavailable_try_again);
  writer.writeAt(riffSizeOffset, sizeField(layout.fileLength - 8));
  writer.writeAt(layout.dataSizeOffset, sizeField(layout.fileLength - layout.dataOffset));
  return true;
}

}  // namespace tessaryn
