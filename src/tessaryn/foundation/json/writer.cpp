#include "tessaryn/foundation/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "tessaryn/foundation/json/coding_error.hpp"

namespace tessaryn::json {
namespace {

// What the string writer does with each byte.
enum ByteClass : std::uint8_t { plain, escape, slash, multibyte };

constexpr std::array<std::uint8_t, 256> byteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int byte = 0; byte < 0x20; ++byte) classes[byte] = escape;
  classes['"'] = escape;
  classes['\\'] = escape;
  classes['/'] = slash;
  for (int byte = 0x80; byte < 0x100; ++byte) classes[byte] = multibyte;
  return classes;
}();

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at`, or 0: no overlong forms, no surrogates,
// nothing above U+10FFFF.
std::size_t sequenceLength(const unsigned char* at, const unsigned char* end) {
  const unsigned char lead = at[0];
  const auto available = static_cast<std::size_t>(end - at);
  const auto continuesWith = [&](std::size_t length, unsigned char secondLow, unsigned char secondHigh) {
    if (available < length || at[1] < secondLow || at[1] > secondHigh) return std::size_t{0};
    for (std::size_t index = 2; index < length; ++index) {
      if (!isContinuation(at[index])) return std::size_t{0};
    }
    return length;
  };
  if (lead >= 0xC2 && lead <= 0xDF) return continuesWith(2, 0x80, 0xBF);
  if (lead == 0xE0) return continuesWith(3, 0xA0, 0xBF);
  if (lead == 0xED) return continuesWith(3, 0x80, 0x9F);
  if (lead >= 0xE1 && lead <= 0xEF) return continuesWith(3, 0x80, 0xBF);
  if (lead == 0xF0) return continuesWith(4, 0x90, 0xBF);
  if (lead >= 0xF1 && lead <= 0xF3) return continuesWith(4, 0x80, 0xBF);
  if (lead == 0xF4) return continuesWith(4, 0x80, 0x8F);
  return 0;
}

void appendEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out.append("\\\"");
      return;
    case '\\':
      out.append("\\\\");
      return;
    case '/':
      out.append("\\/");
      return;
    case '\b':
      out.append("\\b");
      return;
    case '\f':
      out.append("\\f");
      return;
    case '\n':
      out.append("\\n");
      return;
    case '\r':
      out.append("\\r");
      return;
    case '\t':
      out.append("\\t");
      return;
    default: {
      constexpr std::string_view hexDigits = "0123456789abcdef";
      const char escaped[] = {'\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
      out.append(escaped, sizeof escaped);
    }
  }
}

// Documents nested deeper than this cannot be read back, so they are not written either.
constexpr std::size_t maximumDepth = Limits{}.maximumDepth;

}  // namespace

Writer::Writer(std::string& out, const EncodingOptions& options) : out_(out), options_(options) {}

void Writer::newLine() {
  if (!options_.pretty) return;
  out_.push_back('\n');
  out_.append(depth_ * 2, ' ');
}

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (hasItems_) out_.push_back(',');
  newLine();
  hasItems_ = true;
}

void Writer::beginObject() {
  beforeValue();
  if (depth_ >= maximumDepth) throw EncodingError("The value is nested deeper than 512 levels.");
  out_.push_back('{');
  ++depth_;
  hasItems_ = false;
}

void Writer::key(std::string_view name) {
  if (hasItems_) out_.push_back(',');
  newLine();
  escaped(name);
  out_.append(options_.pretty ? ": " : ":");
  hasItems_ = true;
  afterKey_ = true;
}

void Writer::endObject() {
  --depth_;
  if (hasItems_) newLine();
  out_.push_back('}');
  hasItems_ = true;
}

void Writer::beginArray() {
  beforeValue();
  if (depth_ >= maximumDepth) throw EncodingError("The value is nested deeper than 512 levels.");
  out_.push_back('[');
  ++depth_;
  hasItems_ = false;
}

void Writer::endArray() {
  --depth_;
  if (hasItems_) newLine();
  out_.push_back(']');
  hasItems_ = true;
}

void Writer::null() {
  beforeValue();
  out_.append("null");
}

void Writer::boolean(bool value) {
  beforeValue();
  out_.append(value ? "true" : "false");
}

void Writer::integer(std::int64_t value) {
  beforeValue();
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, result.ptr);
}

void Writer::unsignedInteger(std::uint64_t value) {
  beforeValue();
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, result.ptr);
}

void Writer::real(double value) {
  if (!std::isfinite(value)) throw EncodingError("A number that is not finite has no JSON form.");
  beforeValue();
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, result.ptr);
}

void Writer::real(float value) {
  if (!std::isfinite(value)) throw EncodingError("A number that is not finite has no JSON form.");
  beforeValue();
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, result.ptr);
}

void Writer::string(std::string_view text) {
  beforeValue();
  escaped(text);
}

void Writer::escaped(std::string_view text) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  const auto* run = at;
  out_.push_back('"');
  while (at < end) {
    const std::uint8_t byteClass = byteClasses[*at];
    if (byteClass == plain || (byteClass == slash && !options_.escapesSlashes)) {
      ++at;
    } else if (byteClass == multibyte) {
      const std::size_t length = sequenceLength(at, end);
      if (length == 0) throw EncodingError("The text is not valid UTF-8.");
      at += length;
    } else {
      out_.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(at));
      appendEscape(out_, *at);
      run = ++at;
    }
  }
  out_.append(reinterpret_cast<const char*>(run), reinterpret_cast<const char*>(end));
  out_.push_back('"');
}

}  // namespace tessaryn::json
