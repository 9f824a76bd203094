#include "tessaryn/foundation/json/coding_error.hpp"

namespace tessaryn::json {
namespace {

std::string describedFailure(const std::string& path, const std::string& message) {
  return path.empty() ? message : path + ": " + message;
}

}  // namespace

std::string joinedPath(std::string_view outer, std::string_view inner) {
  if (outer.empty()) return std::string(inner);
  if (inner.empty()) return std::string(outer);
  std::string path(outer);
  if (inner.front() != '[') path.push_back('.');
  path.append(inner);
  return path;
}

DecodingError::DecodingError(std::string path, std::string message, std::string typeName)
    : path_(std::move(path)),
      message_(std::move(message)),
      typeName_(std::move(typeName)),
      description_(describedFailure(path_, typeName_.empty() ? message_ : typeName_ + ": " + message_)) {}

EncodingError::EncodingError(std::string path, std::string message)
    : path_(std::move(path)), message_(std::move(message)), description_(describedFailure(path_, message_)) {}

EncodingError EncodingError::within(std::string_view step) const {
  return EncodingError(joinedPath(step, path_), message_);
}

}  // namespace tessaryn::json
