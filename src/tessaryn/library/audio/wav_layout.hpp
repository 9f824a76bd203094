#pragma once

#include <cstdint>

#include "tessaryn/library/audio/positioned_file.hpp"
#include "tessaryn/library/audio/wav_info.hpp"

namespace tessaryn {

/// Where the RIFF size stands: the file's length less the 8 bytes before it, when it was written.
inline constexpr std::int64_t riffSizeOffset = 4;

/// The header of a file already open for reading. The operations that go on to use the file read it
/// through the descriptor they checked, rather than by its name a second time.
WAVInfo::Layout readWAVLayout(const PositionedFile& file);

}  // namespace tessaryn
