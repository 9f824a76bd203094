#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessaryn {

/// The error of the text primitives. This folder stands before every other, so its errors are plain
/// `std::runtime_error`s; `what()` is a sentence that people may read.
class TextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A regular expression or a replacement template that cannot be compiled.
class RegexPatternError : public TextError {
 public:
  /// `offset` is the byte in the pattern where compilation stopped.
  RegexPatternError(const std::string& message, std::size_t offset) : TextError(message), offset_(offset) {}

  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

/// A search that could not finish. It is never a "no match": the caller cannot tell whether the
/// pattern matches, so it must not go on as if it did not.
class RegexMatchError : public TextError {
 public:
  enum class Reason : std::uint8_t {
    matchLimit,  ///< Backtracking went past the limit of steps, as catastrophic patterns do.
    depthLimit,
    heapLimit,
    stackLimit,  ///< The per-thread stack of the compiled matcher ran out.
    other,
  };

  RegexMatchError(Reason reason, const std::string& message) : TextError(message), reason_(reason) {}

  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

}  // namespace tessaryn
