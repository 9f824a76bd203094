#include "tessaryn/platform/desktop/linux/bus/message.hpp"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

namespace tessaryn::desktop::bus {

Message::Message(sd_bus_message* message) : message_(sd_bus_message_ref(message)) {}

Message Message::ofString(std::string text) {
  Message made;
  made.madeString_ = std::move(text);
  return made;
}

Message::Message(const Message& other)
    : message_(other.message_ != nullptr ? sd_bus_message_ref(other.message_) : nullptr),
      madeString_(other.madeString_) {}

Message& Message::operator=(const Message& other) {
  if (this != &other) {
    Message copy(other);
    std::swap(message_, copy.message_);
    std::swap(madeString_, copy.madeString_);
  }
  return *this;
}

Message& Message::operator=(Message&& other) noexcept {
  if (this != &other) {
    if (message_ != nullptr) sd_bus_message_unref(message_);
    message_ = std::exchange(other.message_, nullptr);
    madeString_ = std::move(other.madeString_);
  }
  return *this;
}

Message::~Message() {
  if (message_ != nullptr) sd_bus_message_unref(message_);
}

// Every reader starts from the beginning of the body, so a message can be read more than once.
bool Message::rewind() const { return message_ != nullptr && sd_bus_message_rewind(message_, 1) >= 0; }

std::optional<std::string> Message::readString() const {
  if (madeString_) return madeString_;
  const char* text = nullptr;
  if (!rewind() || sd_bus_message_read(message_, "s", &text) <= 0) return std::nullopt;
  return std::string(text);
}

// The bus library checks a string's characters as it reads it, and refuses one with a noncharacter
// as a bad message; a body of another type is refused as a mismatch.
bool Message::refusesString() const {
  const char* text = nullptr;
  return rewind() && sd_bus_message_read(message_, "s", &text) == -EBADMSG;
}

std::optional<std::int32_t> Message::readInt32() const {
  std::int32_t value = 0;
  if (!rewind() || sd_bus_message_read(message_, "i", &value) <= 0) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> Message::readUint32() const {
  std::uint32_t value = 0;
  if (!rewind() || sd_bus_message_read(message_, "u", &value) <= 0) return std::nullopt;
  return value;
}

namespace {

std::optional<ObjectReference> readReferenceHere(sd_bus_message* message) {
  const char* name = nullptr;
  const char* path = nullptr;
  if (sd_bus_message_read(message, "(so)", &name, &path) <= 0) return std::nullopt;
  return ObjectReference{name, path};
}

}  // namespace

std::optional<ObjectReference> Message::readReference() const {
  if (!rewind()) return std::nullopt;
  return readReferenceHere(message_);
}

std::optional<std::vector<ObjectReference>> Message::readReferences(std::size_t maximumCount) const {
  if (!rewind() || sd_bus_message_enter_container(message_, 'a', "(so)") <= 0) return std::nullopt;
  std::vector<ObjectReference> references;
  for (;;) {
    if (references.size() > maximumCount) return std::nullopt;
    const char* name = nullptr;
    const char* path = nullptr;
    const int read = sd_bus_message_read(message_, "(so)", &name, &path);
    if (read < 0) return std::nullopt;
    if (read == 0) break;
    references.push_back({name, path});
  }
  return references;
}

std::optional<std::vector<std::uint32_t>> Message::readUint32Array() const {
  const void* data = nullptr;
  std::size_t size = 0;
  if (!rewind() || sd_bus_message_read_array(message_, 'u', &data, &size) < 0) return std::nullopt;
  const auto* words = static_cast<const std::uint32_t*>(data);
  return std::vector<std::uint32_t>(words, words + size / sizeof(std::uint32_t));
}

std::optional<std::map<std::string, std::string>> Message::readStringMap() const {
  if (!rewind() || sd_bus_message_enter_container(message_, 'a', "{ss}") <= 0) return std::nullopt;
  std::map<std::string, std::string> entries;
  for (;;) {
    const char* key = nullptr;
    const char* value = nullptr;
    const int read = sd_bus_message_read(message_, "{ss}", &key, &value);
    if (read < 0) return std::nullopt;
    if (read == 0) break;
    entries.emplace(key, value);
  }
  return entries;
}

std::optional<std::vector<std::uint32_t>> Message::readLeadingNumbers() const {
  if (!rewind() || sd_bus_message_enter_container(message_, 'a', "(ua(so))") <= 0) return std::nullopt;
  std::vector<std::uint32_t> numbers;
  for (;;) {
    const int entered = sd_bus_message_enter_container(message_, 'r', "ua(so)");
    if (entered < 0) return std::nullopt;
    if (entered == 0) break;
    std::uint32_t number = 0;
    if (sd_bus_message_read(message_, "u", &number) <= 0 || sd_bus_message_skip(message_, "a(so)") < 0 ||
        sd_bus_message_exit_container(message_) < 0) {
      return std::nullopt;
    }
    numbers.push_back(number);
  }
  return numbers;
}

std::optional<std::array<std::int32_t, 4>> Message::readInt32Quad() const {
  std::array<std::int32_t, 4> values{};
  if (!rewind() || sd_bus_message_read(message_, "(iiii)", &values[0], &values[1], &values[2], &values[3]) <= 0) {
    return std::nullopt;
  }
  return values;
}

std::optional<std::array<std::int32_t, 4>> Message::readFourInt32() const {
  std::array<std::int32_t, 4> values{};
  if (!rewind() || sd_bus_message_read(message_, "iiii", &values[0], &values[1], &values[2], &values[3]) <= 0) {
    return std::nullopt;
  }
  return values;
}

std::optional<std::string> Message::readVariantString(std::size_t maximumBytes) const {
  const char* text = nullptr;
  if (!rewind() || sd_bus_message_read(message_, "v", "s", &text) <= 0) return std::nullopt;
  // The message holds the string's length, but gives only its start.
  const std::size_t length = ::strnlen(text, maximumBytes == SIZE_MAX ? SIZE_MAX : maximumBytes + 1);
  if (length > maximumBytes) return std::nullopt;
  return std::string(text, length);
}

std::optional<bool> Message::readVariantBoolean() const {
  int value = 0;
  if (!rewind() || sd_bus_message_read(message_, "v", "b", &value) <= 0) return std::nullopt;
  return value != 0;
}

std::optional<std::int32_t> Message::readVariantInt32() const {
  std::int32_t value = 0;
  if (!rewind() || sd_bus_message_read(message_, "v", "i", &value) <= 0) return std::nullopt;
  return value;
}

std::optional<ObjectReference> Message::readVariantReference() const {
  if (!rewind() || sd_bus_message_enter_container(message_, 'v', "(so)") <= 0) return std::nullopt;
  return readReferenceHere(message_);
}

}  // namespace tessaryn::desktop::bus
