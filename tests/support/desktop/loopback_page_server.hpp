#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace tessaryn::testing {

/// Serves one HTML page on 127.0.0.1 at a free port, to every request, until destroyed.
class LoopbackPageServer {
 public:
  explicit LoopbackPageServer(std::string page);
  LoopbackPageServer(const LoopbackPageServer&) = delete;
  LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;
  ~LoopbackPageServer();

  /// "http://127.0.0.1:PORT/page.html"
  std::string url() const;

 private:
  void serve();

  std::string page_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tessaryn::testing
