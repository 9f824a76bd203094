#pragma once

#include <string>
#include <type_traits>

namespace tessaryn {

/// A `std::string` temporary. Functions that return a view into their argument declare a deleted
/// overload for it, so that a view of a text that is about to be destroyed does not compile:
///
///   template <TemporaryString Text> std::string_view trimmed(Text&&) = delete;
template <class Text>
concept TemporaryString = std::is_same_v<Text, std::string>;

}  // namespace tessaryn
