#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tessaryn {

/// Raised when a record breaks one of the record limits before it is stored. `what()` is the
/// sentence shown to people.
class ActivityRecordValidationError : public std::exception {
 public:
  enum class Kind { limitExceeded, nonFiniteTimestamp, invalidMetadata, noObservations, reversedPeriod };

  /// "Activity <field> exceeds its limit (<actual>; maximum <maximum>)."
  static ActivityRecordValidationError limitExceeded(std::string field, std::int64_t actual, std::int64_t maximum);
  /// "Activity <field> timestamp is not finite."
  static ActivityRecordValidationError nonFiniteTimestamp(std::string field);
  /// "Activity <field> is outside its supported ranges."
  static ActivityRecordValidationError invalidMetadata(std::string field);
  static ActivityRecordValidationError noObservations();
  static ActivityRecordValidationError reversedPeriod();

  Kind kind() const { return kind_; }
  /// The name of what broke its limit; empty for the two cases without one.
  const std::string& field() const { return field_; }
  std::int64_t actual() const { return actual_; }
  std::int64_t maximum() const { return maximum_; }

  const char* what() const noexcept override { return message_.c_str(); }

  /// Same case and equal payloads.
  bool operator==(const ActivityRecordValidationError& other) const {
    return kind_ == other.kind_ && field_ == other.field_ && actual_ == other.actual_ && maximum_ == other.maximum_;
  }

 private:
  ActivityRecordValidationError(Kind kind, std::string field, std::int64_t actual, std::int64_t maximum);

  Kind kind_;
  std::string field_;
  std::int64_t actual_ = 0;
  std::int64_t maximum_ = 0;
  std::string message_;
};

}  // namespace tessaryn
