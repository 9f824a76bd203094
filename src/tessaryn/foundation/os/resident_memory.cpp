#include "tessaryn/foundation/os/resident_memory.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace tessaryn {
namespace {

// The file holds seven numbers of pages; the first two are all that is read.
constexpr std::size_t statmBytes = 128;
// The status file is a few kilobytes of named lines; the high-water mark stands in its first half.
constexpr std::size_t statusBytes = 4096;
constexpr std::string_view peakKey = "\nVmHWM:";
// What /proc/self/clear_refs takes to restart the high-water mark.
constexpr std::string_view restartPeak = "5";

// The status file is formatted whole on every read, which costs about twenty times what getrusage
// costs, and the peak is asked before every step of a walk. getrusage gives the same high-water
// mark as its `ru_maxrss`, but the larger of it and a figure the process inherited when it started:
// the peak of the memory it replaced, which for a program that a parent forked or spawned is the
// parent's peak. A restart does not lower that inherited figure. It is learnt at each restart: a
// getrusage figure above it is the process's own peak, one at or below it says nothing, and then
// the status file answers.
std::atomic<std::int64_t> inheritedPeakKilobytes{INT64_MAX};

int openRetrying(const char* path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Reads the start of a file of /proc into `buffer`, in one read as the kernel hands such files out.
template <std::size_t size>
std::optional<std::string_view> readProcFile(const char* path, char (&buffer)[size]) {
  const int descriptor = openRetrying(path, O_RDONLY);
  if (descriptor < 0) return std::nullopt;
  ssize_t length;
  do {
    length = ::read(descriptor, buffer, sizeof(buffer));
  } while (length < 0 && errno == EINTR);
  ::close(descriptor);
  if (length <= 0) return std::nullopt;
  return std::string_view(buffer, static_cast<std::size_t>(length));
}

std::optional<std::int64_t> decimalAtStart(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || value < 0) return std::nullopt;
  return value;
}

// The kilobytes of a "VmHWM:   1234 kB" line.
std::optional<std::int64_t> peakKilobytes(std::string_view status) {
  const auto at = status.find(peakKey);
  if (at == std::string_view::npos) return std::nullopt;
  status.remove_prefix(at + peakKey.size());
  while (!status.empty() && (status.front() == ' ' || status.front() == '\t')) status.remove_prefix(1);
  return decimalAtStart(status);
}

// The second number: resident pages.
std::optional<std::int64_t> residentPages(std::string_view text) {
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  text.remove_prefix(space + 1);
  return decimalAtStart(text);
}

std::optional<std::int64_t> statusPeakKilobytes() {
  char buffer[statusBytes];
  const auto status = readProcFile("/proc/self/status", buffer);
  if (!status) return std::nullopt;
  return peakKilobytes(*status);
}

// The calling thread's usage holds the same high-water mark, of the memory all threads share,
// without the sum of every thread's times that the whole process's usage adds.
std::optional<std::int64_t> usagePeakKilobytes() {
  struct rusage usage{};
  if (::getrusage(RUSAGE_THREAD, &usage) != 0 || usage.ru_maxrss < 0) return std::nullopt;
  return usage.ru_maxrss;
}

// The inherited figure stands below the process's own peak when a restart leaves getrusage no
// higher than the status file; otherwise getrusage gives the inherited figure itself.
std::int64_t inheritedPeakAfterRestart() {
  const auto usage = usagePeakKilobytes();
  const auto status = statusPeakKilobytes();
  if (!usage || !status) return INT64_MAX;
  return *usage <= *status ? 0 : *usage;
}

// A walk asks for the peak before each of its steps, thousands of times a second. The kernel is
// asked at most once a millisecond by each thread, and at once after a restart: no walk grows by a
// measurable part of its budget in a millisecond.
constexpr auto peakReuse = std::chrono::milliseconds(1);
std::atomic<std::uint64_t> peakRestarts{0};

struct PeakSample {
  std::uint64_t restarts = 0;
  std::chrono::steady_clock::time_point at{};
  std::optional<std::int64_t> kilobytes;
  bool taken = false;
};
thread_local PeakSample lastPeak;
// A child made by fork asks the kernel for a figure of its own.
const bool peakForgottenInForkedChildren =
    ::pthread_atfork(nullptr, nullptr, [] { peakRestarts.fetch_add(1, std::memory_order_relaxed); }) == 0;

std::optional<std::int64_t> peakKilobytesNow() {
  const auto usage = usagePeakKilobytes();
  if (usage && *usage > inheritedPeakKilobytes.load(std::memory_order_relaxed)) return usage;
  return statusPeakKilobytes();
}

std::optional<std::int64_t> sampledPeakKilobytes() {
  const auto now = std::chrono::steady_clock::now();
  const auto restarts = peakRestarts.load(std::memory_order_relaxed);
  if (!lastPeak.taken || lastPeak.restarts != restarts || now - lastPeak.at >= peakReuse) {
    lastPeak = PeakSample{.restarts = restarts, .at = now, .kilobytes = peakKilobytesNow(), .taken = true};
  }
  return lastPeak.kilobytes;
}

}  // namespace

std::optional<std::int64_t> residentMemoryBytes() {
  char buffer[statmBytes];
  const auto text = readProcFile("/proc/self/statm", buffer);
  if (!text) return std::nullopt;
  const auto pages = residentPages(*text);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (!pages || pageSize <= 0) return std::nullopt;
  return *pages * static_cast<std::int64_t>(pageSize);
}

void releaseFreeMemory() { malloc_trim(0); }

std::optional<std::int64_t> residentPeakBytes() {
  const auto kilobytes = sampledPeakKilobytes();
  if (!kilobytes || *kilobytes > INT64_MAX / 1024) return std::nullopt;
  return *kilobytes * 1024;
}

bool restartResidentPeak() {
  const int descriptor = openRetrying("/proc/self/clear_refs", O_WRONLY);
  if (descriptor < 0) return false;
  ssize_t written;
  do {
    written = ::write(descriptor, restartPeak.data(), restartPeak.size());
  } while (written < 0 && errno == EINTR);
  ::close(descriptor);
  if (written != static_cast<ssize_t>(restartPeak.size())) return false;
  inheritedPeakKilobytes.store(inheritedPeakAfterRestart(), std::memory_order_relaxed);
  peakRestarts.fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace tessaryn
