#pragma once

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::json {
class Value;
}

/// The type-erased description of how one C++ type is coded. `coderOf<T>()` (coder_of.hpp) builds
/// one per type, once; the encoder and decoder run from these tables, so the code that walks a
/// record exists once and not once per record or per field.
namespace tessaryn::json::detail {

enum class CoderKind : std::uint8_t {
  boolean,
  integer,
  float32,
  float64,
  string,
  date,
  uuid,
  bytes,
  enumeration,
  optional,
  vector,
  set,
  map,
  variant,
  record,
  value,
  hook,
  elementCount,
};

/// Width and signedness of an integer in memory; enums keep their underlying integer here too.
struct IntegerShape {
  std::uint8_t size = 0;
  bool isSigned = false;
};

struct Coder;

struct EnumCase {
  std::int64_t value = 0;
  std::string_view name;
};

struct EnumTable {
  std::vector<EnumCase> cases;
  /// Coded as the enum's integer value rather than by name.
  bool codedAsNumber = false;
  /// A number is accepted only when it is one of `cases`; false when no cases are known.
  bool checksMembership = false;
};

/// Most records have a few dozen members; the decoder keeps one bit per member.
inline constexpr std::size_t maximumRecordFields = 128;

struct Field {
  std::string_view name;
  std::size_t offset = 0;
  const Coder* coder = nullptr;
};

struct RecordTable {
  /// In key order, which is both the order of writing and the order of lookup.
  std::vector<Field> fields;
  std::bitset<maximumRecordFields> required;
  std::bitset<maximumRecordFields> optional;
  /// Optional members whose default initialiser holds a value: a missing key must clear them.
  std::bitset<maximumRecordFields> presentByDefault;
  bool keepsDefaults = false;
};

struct OptionalOps {
  bool (*hasValue)(const void* optional) = nullptr;
  const void* (*value)(const void* optional) = nullptr;
  void* (*emplace)(void* optional) = nullptr;
  void (*reset)(void* optional) = nullptr;
};

struct VectorOps {
  std::size_t (*size)(const void* vector) = nullptr;
  const void* (*data)(const void* vector) = nullptr;
  std::size_t stride = 0;
  void (*clear)(void* vector) = nullptr;
  void* (*emplaceBack)(void* vector) = nullptr;
};

using ElementVisitor = void (*)(void* context, const void* element);
using EntryVisitor = void (*)(void* context, const void* key, const void* value);

struct SetOps {
  void (*forEach)(const void* set, ElementVisitor visit, void* context) = nullptr;
  void (*clear)(void* set) = nullptr;
  /// A default element to decode into before it is inserted, and its release.
  void* (*newElement)() = nullptr;
  void (*deleteElement)(void* element) = nullptr;
  void (*resetElement)(void* element) = nullptr;
  /// Moves the element into the set.
  void (*insert)(void* set, void* element) = nullptr;
};

struct MapOps {
  void (*forEach)(const void* map, EntryVisitor visit, void* context) = nullptr;
  void (*clear)(void* map) = nullptr;
  /// The value under the key read from `text` (added, or reset to its default when present).
  void* (*emplace)(void* map, std::string_view text) = nullptr;
  /// True when iteration order is already the order of the keys' texts (text and UUID keys).
  bool iteratesInTextOrder = false;
};

struct VariantCase {
  std::string_view name;
  const Coder* coder = nullptr;
  void* (*emplace)(void* variant) = nullptr;
};

struct VariantTable {
  std::vector<VariantCase> cases;
  std::string_view typeName;  ///< For messages; empty unless the type gives `codingTypeName`.
  std::size_t (*index)(const void* variant) = nullptr;
  const void* (*alternative)(const void* variant) = nullptr;
};

struct HookOps {
  void (*write)(Value& out, const void* value) = nullptr;
  void (*read)(const Value& in, void* value) = nullptr;
};

struct Coder {
  CoderKind kind = CoderKind::boolean;
  /// What a document must hold here, for messages: "a string", "an object".
  std::string_view expected;
  IntegerShape integer;
  /// The optional's value, the vector's or set's element, the map's value.
  const Coder* element = nullptr;
  /// The map's key: a string, UUID or enumeration coder.
  const Coder* key = nullptr;
  const EnumTable* enumeration = nullptr;
  const RecordTable* record = nullptr;
  const VariantTable* variant = nullptr;
  OptionalOps optional;
  VectorOps vector;
  SetOps set;
  MapOps map;
  HookOps hook;
  /// Gives the value its default again, before a repeated key is decoded over it.
  void (*assignDefault)(void* value) = nullptr;
};

/// A coder and whether it is complete. Slots are static and zero-initialised, so a coder's address
/// is known before it is filled, which lets a record hold a vector of itself.
struct CoderSlot {
  Coder coder;
  std::atomic<bool> ready{false};
  bool started = false;
};

/// Fills `slot` once, under a lock that a recursive fill of the same thread passes through. Slots
/// filled by one outermost call become ready together, when all of them are complete.
void buildCoder(CoderSlot& slot, void (*fill)(Coder&));

/// The key of a map entry read from its text: the text itself, a UUID or an enum case name.
/// Throws `DecodingError` for text that names no key of that type.
void readKeyText(const Coder& keyCoder, std::string_view text, void* key);
/// The text of a map entry's key.
std::string keyText(const Coder& keyCoder, const void* key);

}  // namespace tessaryn::json::detail
