#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {
namespace json {
class Writer;
}

/// The shape of the one value that a guided generation must produce: booleans, texts, integers,
/// lists with an inclusive range on their length, and objects whose properties come in a fixed
/// order. The order is part of the shape: a model writes the properties in it, so a list of
/// reasons can precede the verdict that rests on them.
class GenerationSchema {
 public:
  enum class Kind : std::uint8_t { boolean, string, integer, array, object };

  struct CountGuide {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
  };

  struct Property;

  static GenerationSchema boolean() { return GenerationSchema(Kind::boolean); }
  static GenerationSchema string() { return GenerationSchema(Kind::string); }
  static GenerationSchema integer() { return GenerationSchema(Kind::integer); }
  /// A list of `element` values; `count` bounds its length when given.
  static GenerationSchema arrayOf(GenerationSchema element, std::optional<CountGuide> count = std::nullopt);
  /// An object of exactly these properties, each required, in this order.
  static GenerationSchema object(std::vector<Property> properties);

  // Defined where a property is a complete type.
  GenerationSchema(const GenerationSchema& other);
  GenerationSchema(GenerationSchema&& other) noexcept;
  GenerationSchema& operator=(const GenerationSchema& other);
  GenerationSchema& operator=(GenerationSchema&& other) noexcept;
  ~GenerationSchema();

  Kind kind() const { return kind_; }
  const std::vector<Property>& properties() const { return properties_; }
  /// The element schema of a list; null for every other kind.
  const GenerationSchema* element() const { return element_.get(); }
  const std::optional<CountGuide>& count() const { return count_; }

  /// The schema as JSON Schema text, compact, with the properties in their order, every property
  /// required and no other allowed.
  std::string jsonSchemaText() const;
  /// The same JSON Schema as one value written by `writer`, for a document that holds it.
  void writeJsonSchema(json::Writer& writer) const;

  /// Whether `value` has this shape: the kinds, the properties (no more, no fewer) and the counts.
  /// An integer is a whole number written without a fraction.
  bool admits(const json::Value& value) const;

 private:
  explicit GenerationSchema(Kind kind);

  Kind kind_;
  std::vector<Property> properties_;
  std::shared_ptr<const GenerationSchema> element_;
  std::optional<CountGuide> count_;
};

struct GenerationSchema::Property {
  std::string name;
  std::string description;
  GenerationSchema schema;
};

}  // namespace tessaryn
