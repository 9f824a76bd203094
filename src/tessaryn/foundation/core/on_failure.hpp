#pragma once

#include <exception>
#include <utility>

namespace tessaryn {

/// Undoes what a scope began when, and only when, the scope is left by an exception, which then goes
/// on to the caller:
///
///     const OnFailure removeTemporary([&] { ::unlink(temporary.c_str()); });
///     fillAndReplace(file, temporary, path);
///
/// A guard made while another exception is already unwinding runs only for a new one of its own
/// scope. A cleanup that throws is ignored, so that the error under way is the one the caller sees.
template <class Cleanup>
class OnFailure {
 public:
  explicit OnFailure(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
  ~OnFailure() {
    if (std::uncaught_exceptions() <= exceptionsAtStart_) return;
    try {
      cleanup_();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the first error is the one to report.
    }
  }

  OnFailure(const OnFailure&) = delete;
  OnFailure& operator=(const OnFailure&) = delete;

 private:
  Cleanup cleanup_;
  int exceptionsAtStart_ = std::uncaught_exceptions();
};

}  // namespace tessaryn
