#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>

namespace tessaryn {

/// The format and length of a RIFF/WAVE file of integer PCM samples, read from its header without
/// loading the samples, and the operations on such files: repairing the header of an unfinished
/// recording in place, and writing derived 16 kHz mono 16-bit files (the tail of a recording, a short
/// voice clip) with a 44-byte header.
///
/// Every operation is a synchronous, blocking file operation that keeps no state between calls and
/// closes what it opens on every path. Audio that is malformed or unsuitable is refused with
/// `TessarynError::invalidAudio`; failures of the file system are thrown as
/// `std::filesystem::filesystem_error` with the system's error code. Reading never changes a file.
struct WAVInfo {
  std::int64_t sampleRate = 0;  ///< Samples per second per channel.
  int channels = 0;
  int bitsPerSample = 0;
  std::int64_t frameCount = 0;  ///< Whole frames of audio; a partial frame at the end is not counted.
  double duration = 0;          ///< `frameCount / sampleRate`, in seconds.
  /// The data chunk's declared size was stale, as the capture stopped before its writer could finish
  /// the file, and the audio was taken to run to the end of the file.
  bool recoveredUnfinishedRecording = false;

  bool operator==(const WAVInfo&) const = default;

  struct Layout;

  /// The header of the file at `file`.
  static WAVInfo read(const std::filesystem::path& file);

  /// The header of the file at `file` and where its audio lies.
  static Layout readLayout(const std::filesystem::path& file);

  /// When `file` is an unfinished recording, rewrites its RIFF and data sizes in place so that the
  /// audio runs to the end of the file (a trailing partial frame included) and returns true; otherwise
  /// returns false without opening the file for writing. A file whose odd data ends only in its pad
  /// byte keeps its data size, so the pad byte stays out of the audio; only a RIFF size that does not
  /// reach the end is rewritten. Such a file whose RIFF size counts the pad byte is finished and
  /// left as its writer made it. Only a regular file named directly is repaired: a symbolic link is
  /// refused.
  static bool repairUnfinishedHeader(const std::filesystem::path& file);

  /// Writes a new 16 kHz mono 16-bit file at `destination` (replacing any file there, mode 0600) that
  /// holds the audio of `source`, which must be of that format, from `startingAt` seconds to its end.
  /// Returns the start actually used: `startingAt` rounded down to a whole sample. The samples are
  /// copied in pieces of bounded size, checking `stop` before each piece; a failure or a stop part way
  /// leaves the partial destination in place.
  static double writeTail(const std::filesystem::path& source, const std::filesystem::path& destination,
                          double startingAt, const std::stop_token& stop = {});

  /// Writes the audio of `source` (16 kHz mono 16-bit) between `start` and `end` seconds, at most
  /// `maximumVoiceClipSeconds` long, as a new file at `destination` (mode 0600). The clip is written
  /// whole or not at all.
  static void writeVoiceClip(const std::filesystem::path& source, const std::filesystem::path& destination,
                             double start, double end);

  static constexpr double maximumVoiceClipSeconds = 8.0;
};

/// Where the audio of a file lies, beside its header values.
struct WAVInfo::Layout {
  WAVInfo info;
  std::int64_t dataSizeOffset = 0;  ///< Byte offset of the data chunk's 4-byte size field.
  std::int64_t dataOffset = 0;      ///< Byte offset of the first audio byte.
  std::int64_t fileLength = 0;      ///< Length of the file in bytes when it was read.

  bool operator==(const Layout&) const = default;
};

}  // namespace tessaryn
