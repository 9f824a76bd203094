#pragma once

#include <memory>
#include <string_view>

#include "tessaryn/foundation/json/coder.hpp"
#include "tessaryn/foundation/json/options.hpp"

namespace tessaryn::json::detail {

/// Decodes JSON text that arrives in parts into a value of the type of `coder`, which already
/// holds its default.
class TextDecoder {
 public:
  TextDecoder(const Coder& coder, void* target, const DecodingOptions& options);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  void write(std::string_view part);
  /// Decodes `last` and ends the document; throws when it is incomplete.
  void finish(std::string_view last = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessaryn::json::detail
