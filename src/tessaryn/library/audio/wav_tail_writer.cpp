// Belongs to wav_info.hpp: the writing of a recording's audio from a point on into a file of its own.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <string>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/audio/positioned_file.hpp"
#include "tessaryn/library/audio/speech_wav_format.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/audio/wav_layout.hpp"

namespace tessaryn {
namespace {

// The copy moves the samples in pieces of this size, so memory stays bounded however long the
// recording, and a stop is seen within one piece.
constexpr std::int64_t tailPieceSize = 65536;

std::filesystem::path standardized(const std::filesystem::path& path) {
  return std::filesystem::absolute(path).lexically_normal();
}

// Writing the tail replaces the destination, so a destination that is the source would destroy the
// recording before it is copied. The same file can be reached under another name: through a linked
// folder, a hard link or a link at the destination, which only the file's identity gives away.
bool namesTheSource(const std::filesystem::path& destination, const PositionedFile& source) {
  if (standardized(source.path()) == standardized(destination)) return true;
  // A destination that cannot be looked at may well be the source; only one that is not there is not.
  if (!entryIsPresent(destination)) return false;
  struct stat existing{};
  if (::stat(destination.c_str(), &existing) != 0) {
    if (errno == ENOENT) return false;  // a link that leads nowhere leads to no recording
    throwFileError("stat", destination);
  }
  return isSameFile(source.status(), existing);
}

void requireResumableRange(const PositionedFile& source, const WAVInfo& info, double startingAt,
                           const std::filesystem::path& destination) {
  const bool resumable = SpeechWAVFormat::matches(info) && std::isfinite(startingAt) && startingAt >= 0 &&
                         info.duration > startingAt && !namesTheSource(destination, source);
  if (!resumable) throw TessarynError::invalidAudio("Cannot resume this audio range.");
}

void appendAudio(const PositionedFile& source, std::int64_t offset, std::int64_t byteCount,
                 const std::filesystem::path& destination, const std::stop_token& stop) {
  const FileDescriptor output = FileDescriptor::open(destination, O_WRONLY | O_APPEND);
  std::int64_t remaining = byteCount;
  while (remaining > 0) {
    throwIfCancelled(stop);
    const std::string piece = source.readAt(offset, std::min(remaining, tailPieceSize));
    if (piece.empty()) throw TessarynError::invalidAudio("Incomplete audio tail.");
    writeAll(output, piece, destination);
    offset += std::ssize(piece);
    remaining -= std::ssize(piece);
  }
}

}  // namespace

double WAVInfo::writeTail(const std::filesystem::path& source, const std::filesystem::path& destination,
                          double startingAt, const std::stop_token& stop) {
  // The source stays open from the header to the last sample: the samples copied are those of the
  // file whose header was checked.
  const PositionedFile audio(source, O_RDONLY);
  const Layout layout = readWAVLayout(audio);
  requireResumableRange(audio, layout.info, startingAt, destination);

  const auto firstSample = static_cast<std::int64_t>(std::floor(startingAt * SpeechWAVFormat::sampleRate));
  const std::int64_t byteCount = (layout.info.frameCount - firstSample) * SpeechWAVFormat::bytesPerFrame;
  if (byteCount > SpeechWAVFormat::maximumAudioBytes) {
    throw TessarynError::invalidAudio("Audio is too large for a PCM WAV tail.");
  }

  // A tail is scratch that a later run can cut again, so it is not synced.
  writeFileAtomically(destination, SpeechWAVFormat::header(byteCount), {.mode = 0600, .sync = false});
  appendAudio(audio, layout.dataOffset + firstSample * SpeechWAVFormat::bytesPerFrame, byteCount, destination, stop);
  return static_cast<double>(firstSample) / SpeechWAVFormat::sampleRate;
}

}  // namespace tessaryn
