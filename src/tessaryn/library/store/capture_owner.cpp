#include "tessaryn/library/store/capture_owner.hpp"

#include "tessaryn/foundation/os/owner_marker.hpp"

namespace tessaryn {
namespace {

std::filesystem::path markerIn(const std::filesystem::path& sessionFolder) {
  return sessionFolder / captureOwnerFileName;
}

}  // namespace

std::filesystem::path writeCaptureOwner(const std::filesystem::path& sessionFolder) {
  const auto marker = markerIn(sessionFolder);
  OwnerMarker::write(marker);
  return marker;
}

bool isCaptureActive(const std::filesystem::path& sessionFolder) {
  return OwnerMarker::isLive(markerIn(sessionFolder));
}

void releaseCaptureOwner(const std::optional<std::filesystem::path>& marker) {
  if (marker) OwnerMarker::release(*marker);
}

void removeStaleCaptureOwner(const std::filesystem::path& sessionFolder) {
  OwnerMarker::removeStale(markerIn(sessionFolder));
}

}  // namespace tessaryn
