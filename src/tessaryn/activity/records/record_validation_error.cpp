#include "tessaryn/activity/records/record_validation_error.hpp"

#include <utility>

namespace tessaryn {

ActivityRecordValidationError::ActivityRecordValidationError(Kind kind, std::string field, std::int64_t actual,
                                                             std::int64_t maximum)
    : kind_(kind), field_(std::move(field)), actual_(actual), maximum_(maximum) {}

ActivityRecordValidationError ActivityRecordValidationError::limitExceeded(std::string field, std::int64_t actual,
                                                                           std::int64_t maximum) {
  ActivityRecordValidationError error(Kind::limitExceeded, std::move(field), actual, maximum);
  error.message_ = "Activity " + error.field_ + " exceeds its limit (" + std::to_string(actual) + "; maximum " +
                   std::to_string(maximum) + ").";
  return error;
}

ActivityRecordValidationError ActivityRecordValidationError::nonFiniteTimestamp(std::string field) {
  ActivityRecordValidationError error(Kind::nonFiniteTimestamp, std::move(field), 0, 0);
  error.message_ = "Activity " + error.field_ + " timestamp is not finite.";
  return error;
}

ActivityRecordValidationError ActivityRecordValidationError::invalidMetadata(std::string field) {
  ActivityRecordValidationError error(Kind::invalidMetadata, std::move(field), 0, 0);
  error.message_ = "Activity " + error.field_ + " is outside its supported ranges.";
  return error;
}

ActivityRecordValidationError ActivityRecordValidationError::noObservations() {
  ActivityRecordValidationError error(Kind::noObservations, "", 0, 0);
  error.message_ = "Activity period has no observations.";
  return error;
}

ActivityRecordValidationError ActivityRecordValidationError::reversedPeriod() {
  ActivityRecordValidationError error(Kind::reversedPeriod, "", 0, 0);
  error.message_ = "Activity period ends before it starts. Observation timestamps need ordering.";
  return error;
}

}  // namespace tessaryn
