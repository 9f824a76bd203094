#include "tessaryn/foundation/core/tessaryn_error.hpp"

#include <utility>

namespace tessaryn {
namespace {

const char* prefixOf(TessarynError::Kind kind) {
  switch (kind) {
    case TessarynError::Kind::notFound:
      return "Transcript not found: ";
    case TessarynError::Kind::invalidAudio:
      return "Invalid audio: ";
    case TessarynError::Kind::engineFailed:
      return "Transcription failed: ";
    case TessarynError::Kind::destinationFailed:
      return "Export failed: ";
    case TessarynError::Kind::configuration:
      return "Configuration error: ";
    case TessarynError::Kind::permissionDenied:
      return "Permission denied: ";
  }
  return "";
}

std::string payloadText(const std::variant<Uuid, std::string>& payload) {
  if (const auto* uuid = std::get_if<Uuid>(&payload)) return uuid->text();
  return std::get<std::string>(payload);
}

}  // namespace

TessarynError::TessarynError(Kind kind, std::variant<Uuid, std::string> payload)
    : kind_(kind), payload_(std::move(payload)), description_(prefixOf(kind) + payloadText(payload_)) {}

TessarynError TessarynError::notFound(const Uuid& transcriptID) { return {Kind::notFound, transcriptID}; }

TessarynError TessarynError::invalidAudio(std::string message) { return {Kind::invalidAudio, std::move(message)}; }

TessarynError TessarynError::engineFailed(std::string message) { return {Kind::engineFailed, std::move(message)}; }

TessarynError TessarynError::destinationFailed(std::string message) {
  return {Kind::destinationFailed, std::move(message)};
}

TessarynError TessarynError::configuration(std::string message) { return {Kind::configuration, std::move(message)}; }

TessarynError TessarynError::permissionDenied(std::string message) {
  return {Kind::permissionDenied, std::move(message)};
}

const std::string& TessarynError::message() const {
  static const std::string none;
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : none;
}

}  // namespace tessaryn
