#include "tessaryn/backends/memory_draft_schema.hpp"

#include <cstdint>
#include <string_view>

namespace tessaryn {
namespace {

using Object = json::Value::Object;
using Array = json::Value::Array;

constexpr std::int64_t maximumEntities = 16;
constexpr std::int64_t maximumSections = 8;
constexpr std::int64_t maximumItemsPerSection = 8;
constexpr std::int64_t maximumOpenItems = 8;

json::Value typed(std::string_view type) { return Object{{"type", type}}; }

json::Value arrayOf(json::Value items) { return Object{{"type", "array"}, {"items", std::move(items)}}; }

json::Value arrayOf(json::Value items, std::int64_t maximumCount) {
  json::Value array = arrayOf(std::move(items));
  array["maxItems"] = maximumCount;
  return array;
}

json::Value objectOf(Object properties, Array required) {
  return Object{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

json::Value itemSchema() {
  return objectOf({{"text", typed("string")}, {"factIDs", arrayOf(typed("string"))}}, {"text", "factIDs"});
}

json::Value entitySchema() {
  return objectOf({{"name", typed("string")}, {"meaning", typed("string")}, {"factIDs", arrayOf(typed("string"))}},
                  {"name", "meaning", "factIDs"});
}

json::Value sectionSchema() {
  return objectOf({{"heading", typed("string")}, {"items", arrayOf(itemSchema(), maximumItemsPerSection)}},
                  {"heading", "items"});
}

json::Value buildSchema() {
  return objectOf(
      {
          {"title", typed("string")},
          {"description", typed("string")},
          {"summary", typed("string")},
          {"priorContext", typed("string")},
          {"entities", arrayOf(entitySchema(), maximumEntities)},
          {"sections", arrayOf(sectionSchema(), maximumSections)},
          {"openItems", arrayOf(itemSchema(), maximumOpenItems)},
      },
      {"title", "description", "summary", "priorContext", "entities", "sections", "openItems"});
}

}  // namespace

const json::Value& memoryDraftSchema() {
  static const json::Value schema = buildSchema();
  return schema;
}

}  // namespace tessaryn
