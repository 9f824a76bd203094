#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"

namespace tessaryn::testing {

/// The executable under test, built beside the test programs.
std::filesystem::path recorderExecutable();

/// An environment without a desktop: no display and no buses.
ProcessEnvironment environmentWithoutDesktop(const std::filesystem::path& home);

/// Runs the executable with `arguments` to its end; `input` is written to its standard input.
ChildProcessResult runRecorder(const std::vector<std::string>& arguments, const std::string& input = "",
                               const std::optional<ProcessEnvironment>& environment = std::nullopt);

/// Starts "capture", to be spoken to line by line.
ChildProcessSession startCapture(const std::optional<ProcessEnvironment>& environment = std::nullopt);

}  // namespace tessaryn::testing
