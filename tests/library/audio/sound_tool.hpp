#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaryn::testing {

/// What a program wrote, once it has ended with status 0.
struct ToolOutput {
  std::string standardOutput;
  std::string standardError;
};

/// Runs `program` (found on the system's PATH) with `arguments`, without a shell and in an
/// environment holding only PATH and the C locale. Throws when it cannot start or ends otherwise
/// than with status 0.
ToolOutput runTool(const std::string& program, const std::vector<std::string>& arguments);

/// What the sound toolkit reports of a file's header.
struct ToolHeader {
  std::int64_t sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  std::int64_t sampleCount = 0;  ///< Frames, in the toolkit's words samples per channel.
};
ToolHeader toolHeaderOf(const std::filesystem::path& file);

/// The samples of a 16-bit file as the sound toolkit decodes them, interleaved.
std::vector<std::int16_t> toolSamplesOf(const std::filesystem::path& file,
                                        const std::vector<std::string>& effects = {});

}  // namespace tessaryn::testing
