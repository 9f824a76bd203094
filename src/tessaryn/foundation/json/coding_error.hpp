#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tessaryn::json {

/// A document that is not valid JSON, exceeds a limit, or does not have the shape of the type it
/// is decoded as. `what()` is the path of the failing member and the reason, for example
/// "observations[3].timestamp: Invalid ISO 8601 date: yesterday"; a failure of the whole document
/// has no path.
class DecodingError : public std::exception {
 public:
  explicit DecodingError(std::string message) : DecodingError({}, std::move(message)) {}
  /// `typeName`, where a type's coding gives one, names what the member failed to be, before the reason.
  DecodingError(std::string path, std::string message, std::string typeName = {});

  /// Members and indices from the top of the document: "segments[2].speaker". Empty at the top.
  const std::string& path() const { return path_; }
  /// The reason alone, without the path.
  const std::string& message() const { return message_; }
  /// The type that the member could not be read as, or empty.
  const std::string& typeName() const { return typeName_; }

  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string path_;
  std::string message_;
  std::string typeName_;
  std::string description_;
};

/// A value that has no JSON form: a number that is not finite, text that is not valid UTF-8, a
/// date outside the years 1 to 9999, an enum value outside its table. `what()` names the path.
class EncodingError : public std::exception {
 public:
  explicit EncodingError(std::string message) : EncodingError({}, std::move(message)) {}
  EncodingError(std::string path, std::string message);

  const std::string& path() const { return path_; }
  const std::string& message() const { return message_; }

  const char* what() const noexcept override { return description_.c_str(); }

  /// The same failure one level further out: `step` is a member name or "[index]".
  EncodingError within(std::string_view step) const;

 private:
  std::string path_;
  std::string message_;
  std::string description_;
};

/// "a.b" joined with "c" gives "a.b.c"; with "[2]" it gives "a.b[2]".
std::string joinedPath(std::string_view outer, std::string_view inner);

}  // namespace tessaryn::json
