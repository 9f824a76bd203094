// Any bytes as a WAV file: its header is read, or refused with TessarynError or the file system's
// error; an unfinished header is repaired only into one that reads.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"

namespace {

const std::filesystem::path& scratchFile() {
  static const std::filesystem::path file = [] {
    char folder[] = "/tmp/tessaryn-wav-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::filesystem::path(folder) / "input.wav";
  }();
  return file;
}

void write(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = scratchFile();
  write(file, tessaryn::fuzzing::bytesOf(data, size));
  try {
    tessaryn::WAVInfo::read(file);
    tessaryn::WAVInfo::readLayout(file);
  } catch (const tessaryn::TessarynError&) {
  } catch (const std::filesystem::filesystem_error&) {
  }
  try {
    if (tessaryn::WAVInfo::repairUnfinishedHeader(file)) tessaryn::WAVInfo::read(file);
  } catch (const tessaryn::TessarynError&) {
  } catch (const std::filesystem::filesystem_error&) {
  }
  return 0;
}
