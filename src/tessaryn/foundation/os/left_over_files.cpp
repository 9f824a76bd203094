#include "tessaryn/foundation/os/left_over_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace tessaryn {

void removeLeftOverFiles(const std::filesystem::path& folder,
                         const std::function<bool(std::string_view name)>& isLeftOver) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    const std::filesystem::path path = entries->path();
    if (!isLeftOver(path.filename().string())) continue;
    struct stat status{};
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
  }
}

}  // namespace tessaryn
