#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace tessaryn::testing {

/// A socket of this computer that takes every connection and never says a word, as an application
/// does that offers a connection of its own and then never speaks on it: no handshake, no answer.
/// It holds what it took until the object ends.
class SilentSocket {
 public:
  explicit SilentSocket(std::filesystem::path path);
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  ~SilentSocket();

  /// The address an application gives for it ("unix:path=…").
  std::string address() const { return "unix:path=" + path_.string(); }
  /// How many connections it has taken.
  int taken() const { return taken_; }

 private:
  void serve();

  std::filesystem::path path_;
  int listening_ = -1;
  std::atomic<int> taken_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tessaryn::testing
