#include "tessaryn/foundation/os/free_space.hpp"

#include <sys/statvfs.h>

#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

class SystemVolumeSpace final : public VolumeSpace {
 public:
  std::uint64_t availableBytes(const std::filesystem::path& path) const override {
    struct statvfs volume{};
    int result;
    do {
      result = ::statvfs(path.c_str(), &volume);
    } while (result != 0 && errno == EINTR);
    if (result != 0) throwFileError("statvfs", path);
    // f_bavail leaves out the blocks that only the superuser may use.
    return static_cast<std::uint64_t>(volume.f_bavail) * static_cast<std::uint64_t>(volume.f_frsize);
  }
};

}  // namespace

const VolumeSpace& systemVolumeSpace() {
  static const SystemVolumeSpace space;
  return space;
}

}  // namespace tessaryn
