#pragma once

#include <boost/describe/enum.hpp>
#include <boost/describe/enumerators.hpp>
#include <boost/mp11/algorithm.hpp>
#include <optional>
#include <string_view>

namespace tessaryn {

template <class Enum>
concept DescribedEnum = std::is_enum_v<Enum> && boost::describe::has_describe_enumerators<Enum>::value;

/// The name of a described enumeration's case, which is also its stored form; empty for a value
/// that is no case.
template <DescribedEnum Enum>
constexpr std::string_view caseName(Enum value) {
  std::string_view name;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<Enum>>([&](auto descriptor) {
    if (descriptor.value == value) name = descriptor.name;
  });
  return name;
}

/// The case whose name is exactly `name` (letter case matters), or nothing.
template <DescribedEnum Enum>
constexpr std::optional<Enum> caseNamed(std::string_view name) {
  std::optional<Enum> found;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<Enum>>([&](auto descriptor) {
    if (!found && name == descriptor.name) found = descriptor.value;
  });
  return found;
}

}  // namespace tessaryn
