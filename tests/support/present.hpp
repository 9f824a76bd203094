#pragma once

#include <optional>
#include <stdexcept>

namespace tessaryn::testing {

/// The value of an optional that a test expects to be there; an absent one fails the test with an
/// exception instead of reading nothing.
template <class T>
const T& present(const std::optional<T>& value) {
  if (!value) throw std::logic_error("An expected value is absent.");
  return *value;
}

template <class T>
T& present(std::optional<T>& value) {
  if (!value) throw std::logic_error("An expected value is absent.");
  return *value;
}

}  // namespace tessaryn::testing
