#include "tessaryn/foundation/json/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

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

// The escape sequence of a byte that JSON text may not hold as it is.
std::string_view escapeOf(unsigned char byte, char (&buffer)[6]) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '/':
      return "\\/";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  constexpr std::string_view hexDigits = "0123456789abcdef";
  buffer[0] = '\\';
  buffer[1] = 'u';
  buffer[2] = '0';
  buffer[3] = '0';
  buffer[4] = hexDigits[byte >> 4];
  buffer[5] = hexDigits[byte & 0xF];
  return std::string_view(buffer, sizeof buffer);
}

// Documents nested deeper than this cannot be read back, so they are not written either.
constexpr std::size_t maximumDepth = Limits{}.maximumDepth;

// A line break and the indentation of the deepest level, of which each new line takes a prefix.
const std::string& indentation() {
  static const std::string text = "\n" + std::string(maximumDepth * 2, ' ');
  return text;
}

constexpr std::uint64_t everyByte(unsigned char byte) { return 0x0101010101010101ull * byte; }

// Whether one of eight bytes may need more than a copy. It may say yes for a byte that needs
// nothing, which only sends those bytes through the careful path; it never says no wrongly.
constexpr bool mayNeedCare(std::uint64_t word, bool escapesSlashes) {
  constexpr std::uint64_t high = everyByte(0x80);
  const auto hasZeroByte = [](std::uint64_t bytes) { return (bytes - everyByte(1)) & ~bytes & high; };
  std::uint64_t care = (word & high) | ((word - everyByte(0x20)) & ~word & high);
  care |= hasZeroByte(word ^ everyByte('"')) | hasZeroByte(word ^ everyByte('\\'));
  if (escapesSlashes) care |= hasZeroByte(word ^ everyByte('/'));
  return care != 0;
}

}  // namespace

Writer::Writer(std::string& out, const EncodingOptions& options) : out_(out), used_(out.size()), options_(options) {}

Writer::~Writer() { finish(); }

void Writer::finish() { out_.resize(used_); }

// The capacity doubles, but past a mebibyte the length, whose new bytes are zeroed and so held in
// memory, grows a mebibyte at a time: a text of many megabytes holds no more than it uses.
void Writer::grow(std::size_t count) {
  constexpr std::size_t firstStep = 256;
  constexpr std::size_t largestStep = std::size_t{1} << 20;
  const std::size_t length = std::max({std::min(out_.size() * 2, out_.size() + largestStep), used_ + count, firstStep});
  if (length > out_.capacity()) out_.reserve(std::max(length, out_.capacity() * 2));
  out_.resize(length);
}

inline char* Writer::room(std::size_t count) {
  if (out_.size() - used_ < count) grow(count);
  return out_.data() + used_;
}

inline void Writer::put(char character) {
  *room(1) = character;
  ++used_;
}

inline void Writer::put(const char* text, std::size_t count) {
  std::memcpy(room(count), text, count);
  used_ += count;
}

void Writer::newLine() {
  if (options_.pretty) put(indentation().data(), 1 + depth_ * 2);
}

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (hasItems_) put(',');
  newLine();
  hasItems_ = true;
}

void Writer::beginObject() {
  beforeValue();
  if (depth_ >= maximumDepth) throw EncodingError("The value is nested deeper than 512 levels.");
  put('{');
  ++depth_;
  hasItems_ = false;
}

void Writer::key(std::string_view name) {
  if (hasItems_) put(',');
  newLine();
  escaped(name);
  if (options_.pretty)
    put(": ", 2);
  else
    put(':');
  hasItems_ = true;
  afterKey_ = true;
}

void Writer::endObject() {
  --depth_;
  if (hasItems_) newLine();
  put('}');
  hasItems_ = true;
}

void Writer::beginArray() {
  beforeValue();
  if (depth_ >= maximumDepth) throw EncodingError("The value is nested deeper than 512 levels.");
  put('[');
  ++depth_;
  hasItems_ = false;
}

void Writer::endArray() {
  --depth_;
  if (hasItems_) newLine();
  put(']');
  hasItems_ = true;
}

void Writer::null() {
  beforeValue();
  put("null", 4);
}

void Writer::boolean(bool value) {
  beforeValue();
  if (value)
    put("true", 4);
  else
    put("false", 5);
}

void Writer::integer(std::int64_t value) {
  beforeValue();
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  put(digits, static_cast<std::size_t>(result.ptr - digits));
}

void Writer::unsignedInteger(std::uint64_t value) {
  beforeValue();
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  put(digits, static_cast<std::size_t>(result.ptr - digits));
}

void Writer::real(double value) {
  if (!std::isfinite(value)) throw EncodingError("A number that is not finite has no JSON form.");
  beforeValue();
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  put(digits, static_cast<std::size_t>(result.ptr - digits));
}

void Writer::real(float value) {
  if (!std::isfinite(value)) throw EncodingError("A number that is not finite has no JSON form.");
  beforeValue();
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  put(digits, static_cast<std::size_t>(result.ptr - digits));
}

void Writer::string(std::string_view text) {
  beforeValue();
  escaped(text);
}

void Writer::escaped(std::string_view text) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  const auto* run = at;
  put('"');
  while (at < end) {
    if (end - at >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      if (!mayNeedCare(word, options_.escapesSlashes)) {
        at += sizeof word;
        continue;
      }
    }
    const std::uint8_t byteClass = byteClasses[*at];
    if (byteClass == plain || (byteClass == slash && !options_.escapesSlashes)) {
      ++at;
    } else if (byteClass == multibyte) {
      const std::size_t length = sequenceLength(at, end);
      if (length == 0) throw EncodingError("The text is not valid UTF-8.");
      at += length;
    } else {
      put(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
      char buffer[6];
      const std::string_view escape = escapeOf(*at, buffer);
      put(escape.data(), escape.size());
      run = ++at;
    }
  }
  put(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
  put('"');
}

}  // namespace tessaryn::json
