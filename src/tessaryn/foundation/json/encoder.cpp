// Belongs to coding.hpp: the encoding of any described value, into JSON text or into a json::Value.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/stored_integer.hpp"
#include "tessaryn/foundation/json/writer.hpp"

namespace tessaryn::json::detail {
namespace {

thread_local const EncodingOptions* activeOptions = nullptr;

// Makes the options of an encoding visible to the hooks it calls, for `toValue`.
class ActiveOptions {
 public:
  explicit ActiveOptions(const EncodingOptions& options) : previous_(activeOptions) { activeOptions = &options; }
  ~ActiveOptions() { activeOptions = previous_; }
  ActiveOptions(const ActiveOptions&) = delete;
  ActiveOptions& operator=(const ActiveOptions&) = delete;

 private:
  const EncodingOptions* previous_;
};

std::string_view caseName(const Coder& coder, const void* value) {
  const std::int64_t number = loadEnumValue(coder, value);
  for (const EnumCase& entry : coder.enumeration->cases) {
    if (entry.value == number) return entry.name;
  }
  throw EncodingError("The value " + std::to_string(number) + " is not a case of its enum.");
}

std::string indexStep(std::size_t index) { return "[" + std::to_string(index) + "]"; }

void writeCoded(Writer& writer, const Coder& coder, const void* value);

void writeRecord(Writer& writer, const RecordTable& table, const void* value) {
  const auto* base = static_cast<const char*>(value);
  writer.beginObject();
  for (const Field& field : table.fields) {
    const void* member = base + field.offset;
    if (field.coder->kind == CoderKind::optional && !field.coder->optional.hasValue(member)) continue;
    writer.key(field.name);
    try {
      writeCoded(writer, *field.coder, member);
    } catch (const EncodingError& error) {
      throw error.within(field.name);
    }
  }
  writer.endObject();
}

void writeVector(Writer& writer, const Coder& coder, const void* value) {
  const std::size_t size = coder.vector.size(value);
  const auto* element = static_cast<const char*>(coder.vector.data(value));
  writer.beginArray();
  for (std::size_t index = 0; index < size; ++index, element += coder.vector.stride) {
    try {
      writeCoded(writer, *coder.element, element);
    } catch (const EncodingError& error) {
      throw error.within(indexStep(index));
    }
  }
  writer.endArray();
}

struct ElementWriting {
  Writer& writer;
  const Coder& coder;
  std::size_t index = 0;
};

void writeSet(Writer& writer, const Coder& coder, const void* value) {
  ElementWriting writing{writer, *coder.element};
  writer.beginArray();
  coder.set.forEach(
      value,
      [](void* context, const void* element) {
        auto& state = *static_cast<ElementWriting*>(context);
        try {
          writeCoded(state.writer, state.coder, element);
        } catch (const EncodingError& error) {
          throw error.within(indexStep(state.index));
        }
        ++state.index;
      },
      &writing);
  writer.endArray();
}

struct MapEntry {
  std::string key;
  const void* value;
};

void writeMapEntry(Writer& writer, const Coder& coder, const std::string& key, const void* value) {
  writer.key(key);
  try {
    writeCoded(writer, *coder.element, value);
  } catch (const EncodingError& error) {
    throw error.within(key);
  }
}

struct MapWriting {
  Writer& writer;
  const Coder& coder;
  // Entries whose keys must be sorted by text first; none when the map's own order is that order.
  std::vector<MapEntry>* unsorted;
};

void writeMap(Writer& writer, const Coder& coder, const void* value) {
  std::vector<MapEntry> entries;
  MapWriting writing{writer, coder, coder.map.iteratesInTextOrder ? nullptr : &entries};
  writer.beginObject();
  coder.map.forEach(
      value,
      [](void* context, const void* key, const void* entryValue) {
        auto& state = *static_cast<MapWriting*>(context);
        std::string text = keyText(*state.coder.key, key);
        if (state.unsorted)
          state.unsorted->push_back(MapEntry{std::move(text), entryValue});
        else
          writeMapEntry(state.writer, state.coder, text, entryValue);
      },
      &writing);
  std::sort(entries.begin(), entries.end(), [](const MapEntry& a, const MapEntry& b) { return a.key < b.key; });
  for (const MapEntry& entry : entries) writeMapEntry(writer, coder, entry.key, entry.value);
  writer.endObject();
}

void writeVariant(Writer& writer, const VariantTable& table, const void* value) {
  const std::size_t index = table.index(value);
  if (index >= table.cases.size()) throw EncodingError("An enum with payload holds no case.");
  const VariantCase& entry = table.cases[index];
  writer.beginObject();
  writer.key(entry.name);
  try {
    writeCoded(writer, *entry.coder, table.alternative(value));
  } catch (const EncodingError& error) {
    throw error.within(entry.name);
  }
  writer.endObject();
}

void writeDate(Writer& writer, Date date) {
  if (writer.options().dates == DateForm::secondsSinceReference) {
    writer.real(date.secondsSinceReference());
    return;
  }
  const auto text = iso8601Text(date);
  if (!text) throw EncodingError("The date cannot be written as ISO 8601 text.");
  writer.string(*text);
}

void writeJSONValue(Writer& writer, const Value& value);

void writeHooked(Writer& writer, const Coder& coder, const void* value) {
  Value written;
  coder.hook.write(written, value);
  writeJSONValue(writer, written);
}

void writeCoded(Writer& writer, const Coder& coder, const void* value) {
  switch (coder.kind) {
    case CoderKind::boolean:
      writer.boolean(*static_cast<const bool*>(value));
      return;
    case CoderKind::integer:
      if (coder.integer.isSigned)
        writer.integer(loadSigned(value, coder.integer.size));
      else
        writer.unsignedInteger(loadUnsigned(value, coder.integer.size));
      return;
    case CoderKind::float32:
      writer.real(*static_cast<const float*>(value));
      return;
    case CoderKind::float64:
      writer.real(*static_cast<const double*>(value));
      return;
    case CoderKind::string:
      writer.string(*static_cast<const std::string*>(value));
      return;
    case CoderKind::date:
      writeDate(writer, *static_cast<const Date*>(value));
      return;
    case CoderKind::uuid:
      writer.string(static_cast<const Uuid*>(value)->text());
      return;
    case CoderKind::bytes:
      writer.string(static_cast<const Bytes*>(value)->base64Text());
      return;
    case CoderKind::enumeration:
      if (coder.enumeration->codedAsNumber)
        writer.integer(loadEnumValue(coder, value));
      else
        writer.string(caseName(coder, value));
      return;
    case CoderKind::optional:
      if (coder.optional.hasValue(value))
        writeCoded(writer, *coder.element, coder.optional.value(value));
      else
        writer.null();
      return;
    case CoderKind::vector:
      writeVector(writer, coder, value);
      return;
    case CoderKind::set:
      writeSet(writer, coder, value);
      return;
    case CoderKind::map:
      writeMap(writer, coder, value);
      return;
    case CoderKind::variant:
      writeVariant(writer, *coder.variant, value);
      return;
    case CoderKind::record:
      writeRecord(writer, *coder.record, value);
      return;
    case CoderKind::value:
      writeJSONValue(writer, *static_cast<const Value*>(value));
      return;
    case CoderKind::hook:
      writeHooked(writer, coder, value);
      return;
    case CoderKind::elementCount:
      throw EncodingError("An element count has no JSON form.");
  }
}

void writeJSONValue(Writer& writer, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::null:
      writer.null();
      return;
    case Value::Kind::boolean:
      writer.boolean(value.asBool());
      return;
    case Value::Kind::integer:
      writer.integer(value.asInt64());
      return;
    case Value::Kind::unsignedInteger:
      writer.unsignedInteger(value.asUInt64());
      return;
    case Value::Kind::real:
      writer.real(value.asDouble());
      return;
    case Value::Kind::string:
      writer.string(value.asString());
      return;
    case Value::Kind::array: {
      writer.beginArray();
      std::size_t index = 0;
      for (const Value& element : value.asArray()) {
        try {
          writeJSONValue(writer, element);
        } catch (const EncodingError& error) {
          throw error.within(indexStep(index));
        }
        ++index;
      }
      writer.endArray();
      return;
    }
    case Value::Kind::object: {
      writer.beginObject();
      for (const auto& [key, member] : value.asObject()) {
        writer.key(key);
        try {
          writeJSONValue(writer, member);
        } catch (const EncodingError& error) {
          throw error.within(key);
        }
      }
      writer.endObject();
      return;
    }
  }
}

}  // namespace

std::string encodeText(const Coder& coder, const void* value, const EncodingOptions& options) {
  const ActiveOptions active(options);
  std::string text;
  {
    Writer writer(text, options);
    writeCoded(writer, coder, value);
    writer.finish();
  }
  return text;
}

Value valueOf(const Coder& coder, const void* value) {
  EncodingOptions options = activeOptions ? *activeOptions : EncodingOptions{};
  options.pretty = false;
  // Hooks are few and small: the detour through compact text keeps one encoder.
  return parse(encodeText(coder, value, options));
}

}  // namespace tessaryn::json::detail
