// Belongs to wav_info.hpp: the repair of a header that a recording left unfinished.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/audio/positioned_file.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/audio/wav_layout.hpp"

namespace tessaryn {
namespace {

constexpr std::int64_t largestChunkSize = 0xFFFFFFFF;

// The repair writes into the file it names, so it must not be led through a link to some other
// file, nor block on a pipe or device put in its place.
PositionedFile openPlainFile(const std::filesystem::path& file, int access) {
  PositionedFile opened(file, access | O_NOFOLLOW | O_NONBLOCK);
  const struct stat status = opened.status();
  if (S_ISDIR(status.st_mode)) throwFileError("repair", file, EISDIR);
  if (!S_ISREG(status.st_mode)) throwFileError("repair", file, EINVAL);
  return opened;
}

std::string sizeField(std::int64_t size) {
  std::string bytes;
  appendLittleEndian32(bytes, static_cast<std::uint32_t>(std::min(size, largestChunkSize)));
  return bytes;
}

// A writer that finished an odd data chunk padded it to an even length, and readers that trust the
// header leave the pad byte out. Counting it into the data size would give them one more sample
// than was recorded, so such a file keeps its data size, and only its RIFF size is brought up to
// the end of the file, after which the file reads as finished.
bool endsInItsPadByte(const PositionedFile& file, const WAVInfo::Layout& layout) {
  const std::uint32_t declared = loadLittleEndian32(file.readAt(layout.dataSizeOffset, 4), 0);
  return declared % 2 == 1 && layout.dataOffset + declared + 1 == layout.fileLength;
}

}  // namespace

bool WAVInfo::repairUnfinishedHeader(const std::filesystem::path& file) {
  const PositionedFile reader = openPlainFile(file, O_RDONLY);
  const Layout layout = readWAVLayout(reader);
  if (!layout.info.recoveredUnfinishedRecording) return false;

  const PositionedFile writer = openPlainFile(file, O_WRONLY);
  // Another file put under the name since it was read would get sizes that are not its own.
  if (!isSameFile(reader.status(), writer.status())) throwFileError("repair", file, EAGAIN);
  writer.writeAt(riffSizeOffset, sizeField(layout.fileLength - 8));
  if (!endsInItsPadByte(reader, layout))
    writer.writeAt(layout.dataSizeOffset, sizeField(layout.fileLength - layout.dataOffset));
  return true;
}

}  // namespace tessaryn
