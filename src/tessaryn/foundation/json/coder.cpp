#include "tessaryn/foundation/json/coder.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coder_of.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/stored_integer.hpp"

namespace tessaryn::json::detail {
namespace {

struct Construction {
  std::recursive_mutex mutex;
  std::size_t depth = 0;
  std::vector<CoderSlot*> filled;
};

Construction& construction() {
  static Construction state;
  return state;
}

}  // namespace

void buildCoder(CoderSlot& slot, void (*fill)(Coder&)) {
  Construction& state = construction();
  const std::lock_guard lock(state.mutex);
  // A slot already started belongs to this thread's fill in progress (a record that holds itself):
  // its address is all the caller needs now.
  if (slot.ready.load(std::memory_order_relaxed) || slot.started) return;
  slot.started = true;
  ++state.depth;
  state.filled.push_back(&slot);
  fill(slot.coder);
  if (--state.depth > 0) return;
  for (CoderSlot* filled : state.filled) filled->ready.store(true, std::memory_order_release);
  state.filled.clear();
}

void finishRecordTable(RecordTable& table, std::string_view typeName) {
  std::sort(table.fields.begin(), table.fields.end(), [](const Field& a, const Field& b) { return a.name < b.name; });
  for (std::size_t index = 0; index < table.fields.size(); ++index) {
    const Field& field = table.fields[index];
    if (index > 0 && table.fields[index - 1].name == field.name) {
      throw std::logic_error("Two members of " + std::string(typeName) + " have the key " + std::string(field.name));
    }
    if (field.coder->kind == CoderKind::optional)
      table.optional.set(index);
    else if (!table.keepsDefaults)
      table.required.set(index);
  }
}

void finishVariantTable(const VariantTable& table) {
  for (std::size_t index = 0; index < table.cases.size(); ++index) {
    for (std::size_t other = 0; other < index; ++other) {
      if (table.cases[other].name == table.cases[index].name) {
        throw std::logic_error("Two cases of an enum with payload are named " + std::string(table.cases[index].name));
      }
    }
  }
}

const EnumCase* enumCaseNamed(const EnumTable& table, std::string_view name) {
  for (const EnumCase& entry : table.cases) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void readKeyText(const Coder& keyCoder, std::string_view text, void* key) {
  switch (keyCoder.kind) {
    case CoderKind::string:
      static_cast<std::string*>(key)->assign(text);
      return;
    case CoderKind::uuid: {
      const auto uuid = Uuid::parse(text);
      if (!uuid) throw DecodingError("Invalid UUID: " + std::string(text));
      *static_cast<Uuid*>(key) = *uuid;
      return;
    }
    case CoderKind::enumeration: {
      const EnumCase* entry = enumCaseNamed(*keyCoder.enumeration, text);
      if (!entry) throw DecodingError("Unknown case \"" + std::string(text) + "\".");
      storeBits(key, keyCoder.integer.size, static_cast<std::uint64_t>(entry->value));
      return;
    }
    default:
      throw std::logic_error("A map key is text, a UUID or an enum case.");
  }
}

std::string keyText(const Coder& keyCoder, const void* key) {
  switch (keyCoder.kind) {
    case CoderKind::string:
      return *static_cast<const std::string*>(key);
    case CoderKind::uuid:
      return static_cast<const Uuid*>(key)->text();
    case CoderKind::enumeration: {
      const std::int64_t value = loadEnumValue(keyCoder, key);
      for (const EnumCase& entry : keyCoder.enumeration->cases) {
        if (entry.value == value) return std::string(entry.name);
      }
      throw EncodingError("The value " + std::to_string(value) + " is not a case of its enum.");
    }
    default:
      throw std::logic_error("A map key is text, a UUID or an enum case.");
  }
}

}  // namespace tessaryn::json::detail
