#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace tessaryn::testing {

/// Serves one HTML page on 127.0.0.1 at a free port, to every request, until destroyed.
class LoopbackPageServer {
 public:
  explicit LoopbackPageServer(std::string page);
  /// Serves the page as a slow server does: `first` at once, and `rest` only once `release` is
  /// called, so that the browser shows the page while it is still loading it.
  LoopbackPageServer(std::string first, std::string rest);
  LoopbackPageServer(const LoopbackPageServer&) = delete;
  LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;
  ~LoopbackPageServer();

  /// "http://127.0.0.1:PORT/page.html"
  std::string url() const;
  /// The rest of a page served in two parts goes out.
  void release();

 private:
  void serve();
  /// Answers one request; false once the server is to stop.
  bool answer(int client);
  /// Waits until the rest may go out; false once the server is to stop.
  bool waitForRelease();

  std::string page_;
  std::string rest_;
  bool released_ = false;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tessaryn::testing
