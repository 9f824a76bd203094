#include "tessaryn/platform/language_model/generation_schema.hpp"

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/json/options.hpp"
#include "tessaryn/foundation/json/writer.hpp"

namespace tessaryn {
namespace {

const char* typeName(GenerationSchema::Kind kind) {
  switch (kind) {
    case GenerationSchema::Kind::boolean:
      return "boolean";
    case GenerationSchema::Kind::string:
      return "string";
    case GenerationSchema::Kind::integer:
      return "integer";
    case GenerationSchema::Kind::array:
      return "array";
    case GenerationSchema::Kind::object:
      return "object";
  }
  return "object";
}

void writeSchema(json::Writer& writer, const GenerationSchema& schema, const std::string* description) {
  writer.beginObject();
  writer.key("type");
  writer.string(typeName(schema.kind()));
  if (description) {
    writer.key("description");
    writer.string(*description);
  }
  if (schema.kind() == GenerationSchema::Kind::array) {
    writer.key("items");
    writeSchema(writer, *schema.element(), nullptr);
    if (const auto& count = schema.count()) {
      writer.key("minItems");
      writer.integer(count->minimum);
      writer.key("maxItems");
      writer.integer(count->maximum);
    }
  }
  if (schema.kind() == GenerationSchema::Kind::object) {
    writer.key("properties");
    writer.beginObject();
    for (const auto& property : schema.properties()) {
      writer.key(property.name);
      writeSchema(writer, property.schema, &property.description);
    }
    writer.endObject();
    writer.key("required");
    writer.beginArray();
    for (const auto& property : schema.properties()) writer.string(property.name);
    writer.endArray();
    writer.key("additionalProperties");
    writer.boolean(false);
  }
  writer.endObject();
}

bool admitsArray(const GenerationSchema& schema, const json::Value& value) {
  if (!value.isArray()) return false;
  const auto& items = value.asArray();
  const auto length = static_cast<std::int64_t>(items.size());
  if (const auto& count = schema.count(); count && (length < count->minimum || length > count->maximum)) return false;
  return std::all_of(items.begin(), items.end(),
                     [&](const json::Value& item) { return schema.element()->admits(item); });
}

bool admitsObject(const GenerationSchema& schema, const json::Value& value) {
  if (!value.isObject()) return false;
  const auto& members = value.asObject();
  if (members.size() != schema.properties().size()) return false;
  return std::all_of(schema.properties().begin(), schema.properties().end(), [&](const auto& property) {
    const json::Value* member = value.find(property.name);
    return member && property.schema.admits(*member);
  });
}

}  // namespace

GenerationSchema::GenerationSchema(Kind kind) : kind_(kind) {}
GenerationSchema::GenerationSchema(const GenerationSchema& other) = default;
GenerationSchema::GenerationSchema(GenerationSchema&& other) noexcept = default;
GenerationSchema& GenerationSchema::operator=(const GenerationSchema& other) = default;
GenerationSchema& GenerationSchema::operator=(GenerationSchema&& other) noexcept = default;
GenerationSchema::~GenerationSchema() = default;

GenerationSchema GenerationSchema::arrayOf(GenerationSchema element, std::optional<CountGuide> count) {
  GenerationSchema schema(Kind::array);
  schema.element_ = std::make_shared<const GenerationSchema>(std::move(element));
  schema.count_ = count;
  return schema;
}

GenerationSchema GenerationSchema::object(std::vector<Property> properties) {
  GenerationSchema schema(Kind::object);
  schema.properties_ = std::move(properties);
  return schema;
}

std::string GenerationSchema::jsonSchemaText() const {
  std::string text;
  json::Writer writer(text, json::EncodingOptions{.escapesSlashes = false});
  writeJsonSchema(writer);
  writer.finish();
  return text;
}

void GenerationSchema::writeJsonSchema(json::Writer& writer) const { writeSchema(writer, *this, nullptr); }

bool GenerationSchema::admits(const json::Value& value) const {
  switch (kind_) {
    case Kind::boolean:
      return value.isBool();
    case Kind::string:
      return value.isString();
    case Kind::integer:
      return value.kind() == json::Value::Kind::integer;
    case Kind::array:
      return admitsArray(*this, value);
    case Kind::object:
      return admitsObject(*this, value);
  }
  return false;
}

}  // namespace tessaryn
