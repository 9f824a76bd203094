#include "tessaryn/activity/records/helper_failure_response.hpp"

namespace tessaryn {

ActivityHelperFailureResponse ActivityHelperFailureResponse::forError(const std::exception_ptr& error) {
  return {.failure = ActivityProcessingFailure(ActivityProcessingFailure::codeOf(error))};
}

}  // namespace tessaryn
