#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sd_bus_message;

namespace tessaryn::desktop::bus {

/// A reference to an object on the bus: the connection that serves it and its path.
struct ObjectReference {
  std::string busName;
  std::string path;

  bool operator==(const ObjectReference&) const = default;
};

/// A received message, held by reference count. The readers take the message's body from its
/// start and answer nothing when it does not have the expected type; strings come out as valid
/// UTF-8.
class Message {
 public:
  Message() = default;
  /// Takes a new reference to `message`.
  explicit Message(sd_bus_message* message);
  /// An answer put together here, not received: one string, as read again in pieces (see
  /// `readInPieces`). Only `readString` answers.
  static Message ofString(std::string text);
  Message(const Message& other);
  Message& operator=(const Message& other);
  Message(Message&& other) noexcept
      : message_(std::exchange(other.message_, nullptr)), madeString_(std::move(other.madeString_)) {}
  Message& operator=(Message&& other) noexcept;
  ~Message();

  sd_bus_message* get() const { return message_; }
  explicit operator bool() const { return message_ != nullptr || madeString_.has_value(); }

  std::optional<std::string> readString() const;
  /// Whether the body begins with a string that the bus library refuses to hand on although the bus
  /// carried it: one holding a noncharacter such as U+FFFF, which is valid UTF-8 and which a
  /// toolkit's own bus library sends.
  bool refusesString() const;
  std::optional<std::int32_t> readInt32() const;
  std::optional<std::uint32_t> readUint32() const;
  /// "(so)"
  std::optional<ObjectReference> readReference() const;
  /// "a(so)", of at most `maximumCount` references: a longer list reads as nothing, and is decoded no
  /// further than one past the bound.
  std::optional<std::vector<ObjectReference>> readReferences(std::size_t maximumCount) const;
  /// "au"
  std::optional<std::vector<std::uint32_t>> readUint32Array() const;
  /// "a{ss}"
  std::optional<std::map<std::string, std::string>> readStringMap() const;
  /// "a(ua(so))", as AT-SPI answers a relation set: the number that leads each entry, in order,
  /// with the references of the entry passed over.
  std::optional<std::vector<std::uint32_t>> readLeadingNumbers() const;
  /// "(iiii)"
  std::optional<std::array<std::int32_t, 4>> readInt32Quad() const;
  /// "iiii", as four separate values.
  std::optional<std::array<std::int32_t, 4>> readFourInt32() const;

  /// The value of a property answer ("v"), which must hold the type named by `contents` ("s", "b",
  /// "i", "(so)"). A string of more than `maximumBytes` reads as nothing, and is never copied.
  std::optional<std::string> readVariantString(std::size_t maximumBytes = SIZE_MAX) const;
  std::optional<bool> readVariantBoolean() const;
  std::optional<std::int32_t> readVariantInt32() const;
  std::optional<ObjectReference> readVariantReference() const;

 private:
  bool rewind() const;

  sd_bus_message* message_ = nullptr;
  std::optional<std::string> madeString_;
};

}  // namespace tessaryn::desktop::bus
