#include "tessaryn/foundation/os/file_error.hpp"

#include <system_error>

namespace tessaryn {

void throwFileError(const std::string& operation, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(operation, path, std::error_code(error, std::generic_category()));
}

}  // namespace tessaryn
