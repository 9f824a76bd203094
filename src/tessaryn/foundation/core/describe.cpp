#include "tessaryn/foundation/core/describe.hpp"

namespace tessaryn {

std::string describe(const std::exception& error) { return error.what(); }

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& known) {
    return describe(known);
  } catch (...) {
    return "An unexpected error occurred.";
  }
}

}  // namespace tessaryn
