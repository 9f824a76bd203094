#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "tessaryn/foundation/json/coder_of.hpp"
#include "tessaryn/foundation/json/options.hpp"
#include "tessaryn/foundation/json/text_decoder.hpp"

namespace tessaryn::json {

/// Decodes one document that arrives in parts, such as the blocks of a large file, into a `T`
/// while it streams past: only the members that `T` has are built, and the text is never held
/// whole. The size limit counts every part. Throws `DecodingError` from `write` or `finish`.
template <class T>
class DocumentReader {
 public:
  explicit DocumentReader(const DecodingOptions& options = {})
      : value_(std::make_unique<T>()), decoder_(detail::coderOf<T>(), value_.get(), options) {}

  void write(std::string_view part) { decoder_.write(part); }

  /// The decoded value, once the document is complete; the reader is spent afterwards.
  T finish() {
    decoder_.finish();
    return std::move(*value_);
  }

 private:
  std::unique_ptr<T> value_;
  detail::TextDecoder decoder_;
};

}  // namespace tessaryn::json
