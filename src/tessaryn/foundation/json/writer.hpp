#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessaryn/foundation/json/options.hpp"

namespace tessaryn::json {

/// Writes JSON text token by token at the end of a string, in the compact or the pretty layout. It
/// places separators and indentation; the caller supplies keys in the order they are to appear.
/// Throws `EncodingError` for a number that is not finite and for text that is not valid UTF-8.
/// The string holds the text once `finish` is called.
class Writer {
 public:
  Writer(std::string& out, const EncodingOptions& options);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  /// Trims the string to the text written.
  void finish();

  void beginObject();
  void key(std::string_view name);
  void endObject();
  void beginArray();
  void endArray();

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  /// The shortest text that reads back as the same double.
  void real(double value);
  void real(float value);
  void string(std::string_view text);

  const EncodingOptions& options() const { return options_; }

 private:
  void beforeValue();
  void newLine();
  void escaped(std::string_view text);
  // The string grows in steps and is written through a pointer; `used_` is its true length.
  char* room(std::size_t count);
  void put(char character);
  void put(const char* text, std::size_t count);
  void grow(std::size_t count);

  std::string& out_;
  std::size_t used_ = 0;
  EncodingOptions options_;
  std::size_t depth_ = 0;
  bool hasItems_ = false;
  bool afterKey_ = false;
};

}  // namespace tessaryn::json
