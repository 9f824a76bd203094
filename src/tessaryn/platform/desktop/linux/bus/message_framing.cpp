#include "tessaryn/platform/desktop/linux/bus/message_framing.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tessaryn::desktop::bus {

namespace {

constexpr std::string_view acceptingLine = "OK ";

// The message types that answer a call, and the header field that names the call answered.
constexpr std::uint8_t methodReturn = 2;
constexpr std::uint8_t methodError = 3;
constexpr std::uint8_t replySerialField = 5;

// `value` rounded up to a multiple of `multiple`.
constexpr std::uint64_t roundedUp(std::uint64_t value, std::uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

std::uint64_t numberIn(std::string_view bytes, std::size_t width, bool littleEndian) {
  std::uint64_t number = 0;
  for (std::size_t at = 0; at < width; ++at) {
    const auto byte = static_cast<std::uint8_t>(bytes[littleEndian ? width - 1 - at : at]);
    number = number << 8 | byte;
  }
  return number;
}

// What the fixed header that opens every message declares.
struct FixedHeader {
  bool littleEndian = true;
  std::uint8_t type = 0;
  std::uint32_t body = 0;
  std::uint32_t fields = 0;

  /// The bytes of the whole message, the fixed header included: the header's fields are padded to
  /// a multiple of 8 before the body.
  std::uint64_t declaredBytes() const { return fixedHeaderBytes + roundedUp(fields, 8) + body; }
  bool isAnswer() const { return type == methodReturn || type == methodError; }
};

// Nothing for a header that names no byte order.
std::optional<FixedHeader> fixedHeaderOf(const std::array<char, fixedHeaderBytes>& header) {
  if (header[0] != 'l' && header[0] != 'B') return std::nullopt;
  const std::string_view bytes(header.data(), header.size());
  const bool littleEndian = header[0] == 'l';
  return FixedHeader{.littleEndian = littleEndian,
                     .type = static_cast<std::uint8_t>(header[1]),
                     .body = static_cast<std::uint32_t>(numberIn(bytes.substr(4), 4, littleEndian)),
                     .fields = static_cast<std::uint32_t>(numberIn(bytes.substr(12), 4, littleEndian))};
}

// The width of a value of each basic type of a fixed width, which is also its alignment.
struct FixedWidth {
  char type;
  std::size_t bytes;
};
constexpr FixedWidth fixedWidths[] = {{'y', 1}, {'n', 2}, {'q', 2}, {'b', 4}, {'i', 4},
                                      {'u', 4}, {'h', 4}, {'x', 8}, {'t', 8}, {'d', 8}};

// Reads the array of a header's fields: each field, aligned to 8, is a code and a value whose type
// its signature names. The fields begin right after the fixed header, at a multiple of 8, so the alignments counted
// from their start are those of the message.
class FieldReader {
 public:
  FieldReader(std::string_view fields, bool littleEndian) : fields_(fields), littleEndian_(littleEndian) {}

  // The serial that the reply-serial field holds; nothing when there is none, or when a field
  // before it is of a type no header field has.
  std::optional<std::uint32_t> replySerial() {
    while (alignTo(8) && at_ < fields_.size()) {
      const auto code = byte();
      const auto signature = shortText();
      if (!code || !signature || signature->size() != 1) return std::nullopt;
      const char type = signature->front();
      if (*code == replySerialField && type == 'u') {
        const auto serial = fixed(4);
        if (!serial) return std::nullopt;
        return static_cast<std::uint32_t>(*serial);
      }
      if (!skipValue(type)) return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  bool alignTo(std::size_t boundary) {
    at_ = static_cast<std::size_t>(roundedUp(at_, boundary));
    return at_ <= fields_.size();
  }

  bool skip(std::uint64_t count) {
    if (fields_.size() - at_ < count) return false;
    at_ += static_cast<std::size_t>(count);
    return true;
  }

  std::optional<std::uint64_t> fixed(std::size_t width) {
    if (!alignTo(width) || fields_.size() - at_ < width) return std::nullopt;
    const auto number = numberIn(fields_.substr(at_, width), width, littleEndian_);
    at_ += width;
    return number;
  }

  std::optional<std::uint8_t> byte() {
    const auto value = fixed(1);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
  }

  // A signature: its length in a byte, its characters and a closing nul.
  std::optional<std::string_view> shortText() {
    const auto length = byte();
    if (!length || fields_.size() - at_ < std::size_t{*length} + 1) return std::nullopt;
    const auto text = fields_.substr(at_, *length);
    at_ += std::size_t{*length} + 1;
    return text;
  }

  bool skipValue(char type) {
    if (type == 'g') return shortText().has_value();
    if (type == 's' || type == 'o') {
      const auto length = fixed(4);
      return length && skip(*length + 1);
    }
    const auto width = std::ranges::find(fixedWidths, type, &FixedWidth::type);
    return width != std::end(fixedWidths) && fixed(width->bytes).has_value();
  }

  std::string_view fields_;
  bool littleEndian_;
  std::size_t at_ = 0;
};

}  // namespace

void MessageFraming::take(std::string_view bytes, std::string& passing) {
  while (!bytes.empty() && !refused_) {
    std::size_t used = 0;
    switch (part_) {
      case Part::handshake:
        used = takeHandshake(bytes, passing);
        break;
      case Part::header:
        used = takeHeader(bytes, passing);
        break;
      case Part::body:
        used = takeBody(bytes, passing);
        break;
      case Part::droppedFields:
        used = holdDroppedFields(bytes);
        break;
      case Part::droppedBody:
        used = dropBody(bytes);
        break;
    }
    bytes.remove_prefix(used);
  }
}

// A line passes as it comes; the one that accepts the client ends the handshake.
std::size_t MessageFraming::takeHandshake(std::string_view bytes, std::string& passing) {
  const auto end = bytes.find('\n');
  const std::size_t used = end == std::string_view::npos ? bytes.size() : end + 1;
  if (used > longestHandshake - handshakeBytes_) {
    passing.append(bytes.substr(0, longestHandshake - handshakeBytes_));
    refused_ = true;
    return used;
  }
  handshakeBytes_ += used;
  const auto line = bytes.substr(0, used);
  lineStart_.append(line.substr(0, acceptingLine.size() - std::min(lineStart_.size(), acceptingLine.size())));
  passing.append(line);
  if (end != std::string_view::npos) {
    if (lineStart_.starts_with(acceptingLine)) part_ = Part::header;
    lineStart_.clear();
  }
  return used;
}

// The header is held until it is whole, and passes only when the message it declares may; the
// rest of a message that may not is dropped as it comes, but for the fields of an answer.
std::size_t MessageFraming::takeHeader(std::string_view bytes, std::string& passing) {
  const std::size_t used = std::min(bytes.size(), fixedHeaderBytes - headerHeld_);
  std::memcpy(header_.data() + headerHeld_, bytes.data(), used);
  headerHeld_ += used;
  if (headerHeld_ < fixedHeaderBytes) return used;
  headerHeld_ = 0;
  const auto fixed = fixedHeaderOf(header_);
  if (!fixed) {
    refused_ = true;
    return used;
  }
  bodyLeft_ = fixed->declaredBytes() - fixedHeaderBytes;
  if (fixed->declaredBytes() <= longestMessage_) {
    passing.append(header_.data(), header_.size());
    part_ = bodyLeft_ > 0 ? Part::body : Part::header;
    return used;
  }
  ++dropped_;
  if (fixed->isAnswer() && fixed->fields > 0 && fixed->fields <= longestHeldFields) {
    droppedFieldsLeft_ = fixed->fields;
    bodyLeft_ -= fixed->fields;
    part_ = Part::droppedFields;
  } else {
    part_ = Part::droppedBody;
  }
  return used;
}

std::size_t MessageFraming::takeBody(std::string_view bytes, std::string& passing) {
  const std::size_t used = dropBody(bytes);
  passing.append(bytes.substr(0, used));
  return used;
}

// Once the fields of a dropped answer are whole, the call they name is told at once, before the
// rest of the answer has come.
std::size_t MessageFraming::holdDroppedFields(std::string_view bytes) {
  const std::size_t used = std::min(bytes.size(), droppedFieldsLeft_);
  droppedFields_.append(bytes.substr(0, used));
  droppedFieldsLeft_ -= used;
  if (droppedFieldsLeft_ > 0) return used;
  const auto serial = FieldReader(droppedFields_, header_[0] == 'l').replySerial();
  if (serial && droppedReplies_.size() < mostDroppedReplies) droppedReplies_.push_back(*serial);
  droppedFields_.clear();
  part_ = bodyLeft_ > 0 ? Part::droppedBody : Part::header;
  return used;
}

// Counts off the bytes of the body under way, up to its end.
std::size_t MessageFraming::dropBody(std::string_view bytes) {
  const auto used = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), bodyLeft_));
  bodyLeft_ -= used;
  if (bodyLeft_ == 0) part_ = Part::header;
  return used;
}

}  // namespace tessaryn::desktop::bus
