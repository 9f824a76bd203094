#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace tessaryn::fuzzing {

/// The fuzzer's bytes as text; not necessarily UTF-8.
inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

/// Ends the run as a finding when a reader broke a promise about what it gave.
inline void require(bool condition) {
  if (!condition) std::abort();
}

namespace detail {

template <class Result, class Read>
std::optional<Result> attempt(Read& read) {
  return read();
}

template <class Result, class Refusal, class... OtherRefusals, class Read>
std::optional<Result> attempt(Read& read) {
  try {
    return attempt<Result, OtherRefusals...>(read);
  } catch (const Refusal&) {
    return std::nullopt;
  }
}

}  // namespace detail

/// What `read` gave, or nothing when it threw one of `Refusals`: the exceptions by which its reader
/// documents refusing an input. Any other exception escapes, and the fuzzer reports it.
template <class... Refusals, class Read>
auto readOrRefused(Read read) -> std::optional<decltype(read())> {
  return detail::attempt<decltype(read()), Refusals...>(read);
}

}  // namespace tessaryn::fuzzing
