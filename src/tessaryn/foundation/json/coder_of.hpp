#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coder.hpp"
#include "tessaryn/foundation/json/element_count.hpp"
#include "tessaryn/foundation/json/record_arity.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn::json {

/// A type coded by hand: an ADL-found `void writeJSON(json::Value&, const T&)` and
/// `void readJSON(const json::Value&, T&)`. The coder prefers these to every other rule.
template <class T>
concept CodedByHooks = requires(Value& out, const T& value, const Value& in, T& target) {
  writeJSON(out, value);
  readJSON(in, target);
};

namespace detail {

template <class T>
const Coder& coderOf();

template <class>
inline constexpr bool alwaysFalse = false;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class Order, class Allocator>
struct IsSet<std::set<T, Order, Allocator>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V>
struct IsMap<std::map<K, V>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class T>
concept CodedInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

template <class E>
concept EnumCodedAsNumber = std::is_enum_v<E> && requires(E value) {
  { codedAsNumber(value) } -> std::convertible_to<bool>;
};
template <class E>
concept EnumWithNameTable = std::is_enum_v<E> && requires(E value) { codingNames(value); };
/// An enum with payload that names itself in decoding errors, through an ADL-found
/// `constexpr std::string_view codingTypeName(const V*)` beside its cases.
template <class V>
concept VariantWithTypeName = requires(const V* variant) {
  { codingTypeName(variant) } -> std::convertible_to<std::string_view>;
};
template <class E>
concept DescribedEnum = std::is_enum_v<E> && boost::describe::has_describe_enumerators<E>::value;
template <class T>
concept DescribedRecord = std::is_class_v<T> && boost::describe::has_describe_members<T>::value;
template <class T>
concept VariantCaseRecord = DescribedRecord<T> && requires {
  { T::codingCase } -> std::convertible_to<std::string_view>;
};

template <class T>
constexpr bool keepsDefaults() {
  if constexpr (requires { T::codingKeepsDefaults; }) return T::codingKeepsDefaults;
  return false;
}

template <CodedInteger Integer>
constexpr IntegerShape shapeOf() {
  return IntegerShape{static_cast<std::uint8_t>(sizeof(Integer)), std::is_signed_v<Integer>};
}

/// A member's key is its name without a trailing underscore: `protected_` is "protected".
constexpr std::string_view codedKey(std::string_view name) {
  if (name.size() > 1 && name.back() == '_') name.remove_suffix(1);
  return name;
}

void finishRecordTable(RecordTable& table, std::string_view typeName);
void finishVariantTable(const VariantTable& table);

template <class T>
void fillHook(Coder& coder) {
  coder.kind = CoderKind::hook;
  coder.expected = "a JSON value";
  coder.hook.write = [](Value& out, const void* value) { writeJSON(out, *static_cast<const T*>(value)); };
  coder.hook.read = [](const Value& in, void* value) { readJSON(in, *static_cast<T*>(value)); };
}

template <class E>
void fillEnum(Coder& coder) {
  using Underlying = std::underlying_type_t<E>;
  static EnumTable table;
  coder.kind = CoderKind::enumeration;
  coder.integer = shapeOf<Underlying>();
  coder.enumeration = &table;
  const auto add = [](E value, std::string_view name) {
    table.cases.push_back(EnumCase{static_cast<std::int64_t>(static_cast<Underlying>(value)), name});
  };
  if constexpr (DescribedEnum<E>) {
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>(
        [&](auto enumerator) { add(enumerator.value, enumerator.name); });
  }
  if constexpr (EnumCodedAsNumber<E>) {
    static_assert(codedAsNumber(E{}), "codedAsNumber(E) must be a constexpr function that returns true.");
    table.codedAsNumber = true;
    table.checksMembership = !table.cases.empty();
    coder.expected = "a number";
  } else if constexpr (EnumWithNameTable<E>) {
    table.cases.clear();
    for (const auto& [value, name] : codingNames(E{})) add(value, name);
    coder.expected = "a case name";
  } else {
    static_assert(DescribedEnum<E>, "An enum is coded by BOOST_DESCRIBE_ENUM, codingNames(E) or codedAsNumber(E).");
    coder.expected = "a case name";
  }
}

template <class T>
void fillRecord(Coder& coder) {
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
  constexpr std::size_t count = boost::mp11::mp_size<Members>::value;
  static_assert(boost::mp11::mp_empty<boost::describe::describe_bases<T, boost::describe::mod_any_access>>::value,
                "A record has no base classes: its members are its keys.");
  static_assert(count <= maximumRecordFields, "A record has at most 128 members.");
  static_assert(std::is_default_constructible_v<T>, "A record must be default-constructible to be decoded.");
  coder.kind = CoderKind::record;
  coder.expected = "an object";

  static RecordTable table;
  table.keepsDefaults = keepsDefaults<T>();
  // Offsets are measured on a real object, the one portable way to turn a member pointer into one.
  const auto probe = std::make_unique<T>();
  checkEveryMemberIsDescribed<T, count>(*probe);
  const auto* base = reinterpret_cast<const char*>(probe.get());
  boost::mp11::mp_for_each<Members>([&](auto member) {
    using Member = std::remove_cvref_t<decltype(probe.get()->*member.pointer)>;
    const auto* address = reinterpret_cast<const char*>(std::addressof(probe.get()->*member.pointer));
    table.fields.push_back(Field{codedKey(member.name), static_cast<std::size_t>(address - base), &coderOf<Member>()});
  });
  finishRecordTable(table, typeid(T).name());
  for (std::size_t index = 0; index < table.fields.size(); ++index) {
    const Field& field = table.fields[index];
    if (table.optional.test(index))
      table.presentByDefault.set(index, field.coder->optional.hasValue(base + field.offset));
  }
  coder.record = &table;
}

template <class V, std::size_t... index>
void addVariantCases(VariantTable& table, std::index_sequence<index...>) {
  (table.cases.push_back(
       VariantCase{std::variant_alternative_t<index, V>::codingCase, &coderOf<std::variant_alternative_t<index, V>>(),
                   [](void* variant) -> void* { return &static_cast<V*>(variant)->template emplace<index>(); }}),
   ...);
}

template <class V>
void fillVariant(Coder& coder) {
  static_assert(
      []<class... Cases>(std::variant<Cases...>*) {
        return (VariantCaseRecord<Cases> && ...);
      }(static_cast<V*>(nullptr)),
      "Each case of an enum with payload is a described struct with `static constexpr std::string_view codingCase`.");
  coder.kind = CoderKind::variant;
  coder.expected = "an object with one case key";
  static VariantTable table;
  addVariantCases<V>(table, std::make_index_sequence<std::variant_size_v<V>>());
  if constexpr (VariantWithTypeName<V>) table.typeName = codingTypeName(static_cast<const V*>(nullptr));
  table.index = [](const void* variant) { return static_cast<const V*>(variant)->index(); };
  table.alternative = [](const void* variant) -> const void* {
    return std::visit([](const auto& alternative) -> const void* { return &alternative; },
                      *static_cast<const V*>(variant));
  };
  finishVariantTable(table);
  coder.variant = &table;
}

template <class O>
void fillOptional(Coder& coder) {
  using Inner = typename O::value_type;
  coder.kind = CoderKind::optional;
  coder.optional.hasValue = [](const void* optional) { return static_cast<const O*>(optional)->has_value(); };
  coder.optional.value = [](const void* optional) -> const void* { return &**static_cast<const O*>(optional); };
  coder.optional.emplace = [](void* optional) -> void* { return &static_cast<O*>(optional)->emplace(); };
  coder.optional.reset = [](void* optional) { static_cast<O*>(optional)->reset(); };
  coder.element = &coderOf<Inner>();
  coder.expected = coder.element->expected;
}

template <class V>
void fillVector(Coder& coder) {
  using Element = typename V::value_type;
  static_assert(!std::same_as<Element, bool>, "std::vector<bool> has no element addresses; use std::vector<char>.");
  coder.kind = CoderKind::vector;
  coder.expected = "an array";
  coder.element = &coderOf<Element>();
  coder.vector.size = [](const void* vector) { return static_cast<const V*>(vector)->size(); };
  coder.vector.data = [](const void* vector) -> const void* { return static_cast<const V*>(vector)->data(); };
  coder.vector.stride = sizeof(Element);
  coder.vector.clear = [](void* vector) { static_cast<V*>(vector)->clear(); };
  coder.vector.emplaceBack = [](void* vector) -> void* { return &static_cast<V*>(vector)->emplace_back(); };
}

template <class S>
void fillSet(Coder& coder) {
  using Element = typename S::value_type;
  coder.kind = CoderKind::set;
  coder.expected = "an array";
  coder.element = &coderOf<Element>();
  coder.set.forEach = [](const void* set, ElementVisitor visit, void* context) {
    for (const auto& element : *static_cast<const S*>(set)) visit(context, &element);
  };
  coder.set.clear = [](void* set) { static_cast<S*>(set)->clear(); };
  coder.set.newElement = []() -> void* { return new Element(); };
  coder.set.deleteElement = [](void* element) { delete static_cast<Element*>(element); };
  coder.set.resetElement = [](void* element) { *static_cast<Element*>(element) = Element(); };
  coder.set.insert = [](void* set, void* element) {
    static_cast<S*>(set)->insert(std::move(*static_cast<Element*>(element)));
  };
}

template <class M>
void fillMap(Coder& coder) {
  using Key = typename M::key_type;
  using Mapped = typename M::mapped_type;
  static_assert(std::same_as<Key, std::string> || std::same_as<Key, Uuid> || std::is_enum_v<Key>,
                "A map is coded as an object: its keys are text, UUIDs or enum cases.");
  coder.kind = CoderKind::map;
  coder.expected = "an object";
  coder.key = &coderOf<Key>();
  coder.element = &coderOf<Mapped>();
  coder.map.forEach = [](const void* map, EntryVisitor visit, void* context) {
    for (const auto& [key, value] : *static_cast<const M*>(map)) visit(context, &key, &value);
  };
  coder.map.clear = [](void* map) { static_cast<M*>(map)->clear(); };
  coder.map.emplace = [](void* map, std::string_view text) -> void* {
    Key key{};
    if constexpr (std::same_as<Key, std::string>)
      key.assign(text);
    else
      readKeyText(coderOf<Key>(), text, &key);
    auto [entry, added] = static_cast<M*>(map)->try_emplace(std::move(key));
    if (!added) entry->second = Mapped();
    return &entry->second;
  };
  coder.map.iteratesInTextOrder = !std::is_enum_v<Key>;
}

template <class T>
void fillCoder(Coder& coder) {
  if constexpr (CodedByHooks<T>) {
    fillHook<T>(coder);
  } else if constexpr (std::same_as<T, Value>) {
    coder.kind = CoderKind::value;
    coder.expected = "a JSON value";
  } else if constexpr (std::same_as<T, bool>) {
    coder.kind = CoderKind::boolean;
    coder.expected = "a Boolean";
  } else if constexpr (CodedInteger<T>) {
    coder.kind = CoderKind::integer;
    coder.expected = "an integer";
    coder.integer = shapeOf<T>();
  } else if constexpr (std::same_as<T, float>) {
    coder.kind = CoderKind::float32;
    coder.expected = "a number";
  } else if constexpr (std::same_as<T, double>) {
    coder.kind = CoderKind::float64;
    coder.expected = "a number";
  } else if constexpr (std::same_as<T, std::string>) {
    coder.kind = CoderKind::string;
    coder.expected = "a string";
  } else if constexpr (std::same_as<T, Date>) {
    coder.kind = CoderKind::date;
    coder.expected = "a date";
  } else if constexpr (std::same_as<T, Uuid>) {
    coder.kind = CoderKind::uuid;
    coder.expected = "a UUID";
  } else if constexpr (std::same_as<T, Bytes>) {
    coder.kind = CoderKind::bytes;
    coder.expected = "Base64 text";
  } else if constexpr (std::same_as<T, ElementCount>) {
    coder.kind = CoderKind::elementCount;
    coder.expected = "an array";
  } else if constexpr (std::is_enum_v<T>) {
    fillEnum<T>(coder);
  } else if constexpr (IsOptional<T>::value) {
    fillOptional<T>(coder);
  } else if constexpr (IsVector<T>::value) {
    fillVector<T>(coder);
  } else if constexpr (IsSet<T>::value) {
    fillSet<T>(coder);
  } else if constexpr (IsMap<T>::value) {
    fillMap<T>(coder);
  } else if constexpr (IsVariant<T>::value) {
    fillVariant<T>(coder);
  } else if constexpr (DescribedRecord<T>) {
    fillRecord<T>(coder);
  } else {
    static_assert(alwaysFalse<T>,
                  "This type has no JSON coding: describe it with BOOST_DESCRIBE_STRUCT or "
                  "BOOST_DESCRIBE_ENUM, or give it writeJSON and readJSON.");
  }
}

template <class T>
void fillCoderOf(Coder& coder) {
  fillCoder<T>(coder);
  if constexpr (std::is_default_constructible_v<T> && std::is_move_assignable_v<T>) {
    coder.assignDefault = [](void* value) { *static_cast<T*>(value) = T(); };
  }
}

// Constant-initialised, so a slot is in place before any static initialiser can code a value.
template <class T>
constinit inline CoderSlot coderSlot{};

/// The coder of `T`, built on first use from its Describe metadata and kept for the process.
template <class T>
const Coder& coderOf() {
  using Plain = std::remove_cv_t<T>;
  CoderSlot& slot = coderSlot<Plain>;
  if (!slot.ready.load(std::memory_order_acquire)) buildCoder(slot, &fillCoderOf<Plain>);
  return slot.coder;
}

}  // namespace detail
}  // namespace tessaryn::json
