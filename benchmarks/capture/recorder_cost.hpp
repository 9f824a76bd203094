#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tessaryn/foundation/os/child_process_session.hpp"

namespace tessaryn::testing {

/// What the benchmarks of the recorder's own cost share: the executable they run, and what the
/// kernel charges to it.

/// The recorder, built beside the benchmark programs.
std::filesystem::path recorderExecutable();

/// Seconds of processor time charged to the process, user and system. It is what the process
/// itself used, so other work on a shared machine does not add to it.
double processorSeconds(pid_t pid);

/// The process's resident memory, in MiB.
double residentMiB(pid_t pid);

/// Keeps the recorder's lease alive with a heartbeat every five seconds and drains its events for
/// `seconds`; calls `everyResidentSample` every five seconds, and `everyEvent` with each event's
/// line. Answers the number of events read.
std::size_t converse(ChildProcessSession& recorder, double seconds, double& lastHeartbeat,
                     const std::function<void()>& everyResidentSample,
                     const std::function<void(const std::string&)>& everyEvent = {});

}  // namespace tessaryn::testing
