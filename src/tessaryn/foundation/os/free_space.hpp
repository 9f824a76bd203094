#pragma once

#include <cstdint>
#include <filesystem>

namespace tessaryn {

/// The free space of a volume. Code that must leave room on a disk takes one, with
/// `systemVolumeSpace()` as its default, so that tests can fill a disk that is not there.
class VolumeSpace {
 public:
  virtual ~VolumeSpace() = default;
  /// Bytes that this user may still write on the volume that holds `path`. Throws the file
  /// system's error when the volume cannot be asked.
  virtual std::uint64_t availableBytes(const std::filesystem::path& path) const = 0;
};

/// The real volumes, asked through statvfs(3).
const VolumeSpace& systemVolumeSpace();

/// A volume with a fixed amount of room, whatever the path; tests change it by hand.
class FixedVolumeSpace final : public VolumeSpace {
 public:
  explicit FixedVolumeSpace(std::uint64_t bytes) : bytes_(bytes) {}
  std::uint64_t availableBytes(const std::filesystem::path&) const override { return bytes_; }
  void set(std::uint64_t bytes) { bytes_ = bytes; }

 private:
  std::uint64_t bytes_;
};

}  // namespace tessaryn
