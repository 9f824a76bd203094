#pragma once

#include "tessaryn/library/audio/positioned_file.hpp"
#include "tessaryn/library/audio/wav_info.hpp"

namespace tessaryn {

/// The header of a file already open for reading. The operations that go on to use the file read it
/// through the descriptor they checked, rather than by its name a second time.
WAVInfo::Layout readWAVLayout(const PositionedFile& file);

}  // namespace tessaryn
