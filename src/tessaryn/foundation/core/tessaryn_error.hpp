#pragma once

#include <exception>
#include <string>
#include <variant>

#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// The error of the core library. Every case carries one payload, and `what()` is the text that
/// people read: a fixed prefix followed by the payload. A text payload is a whole sentence written
/// by the code that raises it, so the prefix adds no punctuation.
class TessarynError : public std::exception {
 public:
  enum class Kind { notFound, invalidAudio, engineFailed, destinationFailed, configuration, permissionDenied };

  /// A transcript that is not stored.
  static TessarynError notFound(const Uuid& transcriptID);
  static TessarynError invalidAudio(std::string message);
  static TessarynError engineFailed(std::string message);
  static TessarynError destinationFailed(std::string message);
  /// Every refusal that has no case of its own: settings, limits, unsafe paths, busy locks.
  static TessarynError configuration(std::string message);
  static TessarynError permissionDenied(std::string message);

  Kind kind() const { return kind_; }
  /// The transcript of a `notFound` error.
  const Uuid* transcriptID() const { return std::get_if<Uuid>(&payload_); }
  /// The sentence of every other case; empty for `notFound`.
  const std::string& message() const;

  const char* what() const noexcept override { return description_.c_str(); }

  /// Same case and equal payloads.
  bool operator==(const TessarynError& other) const { return kind_ == other.kind_ && payload_ == other.payload_; }

 private:
  TessarynError(Kind kind, std::variant<Uuid, std::string> payload);

  Kind kind_;
  std::variant<Uuid, std::string> payload_;
  std::string description_;
};

}  // namespace tessaryn
