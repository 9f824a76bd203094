// Any bytes as a WAV file: its header is read, or refused with TessarynError or the file system's
// error; an unfinished header is repaired only into one that reads.
#include <filesystem>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"

namespace {

// Whether `read` finished; false when it refused with a documented error.
template <class Read>
bool readOrRefused(Read read) {
  try {
    read();
    return true;
  } catch (const tessaryn::TessarynError&) {
    return false;
  } catch (const std::filesystem::filesystem_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tessaryn::fuzzing::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "input.wav";
  tessaryn::fuzzing::writeBytes(file, tessaryn::fuzzing::bytesOf(data, size));
  readOrRefused([&] {
    tessaryn::WAVInfo::read(file);
    tessaryn::WAVInfo::readLayout(file);
  });
  bool repaired = false;
  readOrRefused([&] { repaired = tessaryn::WAVInfo::repairUnfinishedHeader(file); });
  if (repaired) tessaryn::WAVInfo::read(file);
  return 0;
}
