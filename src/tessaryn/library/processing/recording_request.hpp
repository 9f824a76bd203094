#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/track_kind.hpp"
#include "tessaryn/library/processing/recording_session.hpp"

// What the desktop application asks of the recording side, and the state of the actions it
// started. A request and an action are coded as an object with one member, the case name, holding
// the payload: {"recordingStatus": {}}, {"listJobs": {"limit": 5}}. Reading ignores members that are
// no case name and fails with "Invalid number of keys found, expected one." unless exactly one is
// present.

namespace tessaryn {

namespace recording_action {

struct Start {
  static constexpr std::string_view codingCase = "start";
  bool operator==(const Start&) const = default;
};
BOOST_DESCRIBE_STRUCT(Start, (), ())

struct Stop {
  static constexpr std::string_view codingCase = "stop";
  Uuid recordingID;
  bool operator==(const Stop&) const = default;
};
BOOST_DESCRIBE_STRUCT(Stop, (), (recordingID))

/// An absent list and an empty one are different requests.
struct CheckAudio {
  static constexpr std::string_view codingCase = "checkAudio";
  std::optional<std::vector<TrackKind>> tracks;
  bool operator==(const CheckAudio&) const = default;
};
BOOST_DESCRIBE_STRUCT(CheckAudio, (), (tracks))

}  // namespace recording_action

/// An action that the recording side is asked to start.
using MacRecordingAction = std::variant<recording_action::Start, recording_action::Stop, recording_action::CheckAudio>;

namespace recording_action {
/// Decoding errors name the enumeration, as the desktop application's own decoder does.
constexpr std::string_view codingTypeName(const MacRecordingAction*) { return "MacRecordingAction"; }
}  // namespace recording_action

namespace recording_request {

struct RecordingStatus {
  static constexpr std::string_view codingCase = "recordingStatus";
};
BOOST_DESCRIBE_STRUCT(RecordingStatus, (), ())

struct ListJobs {
  static constexpr std::string_view codingCase = "listJobs";
  std::optional<Uuid> id;
  std::int64_t limit = 0;
};
BOOST_DESCRIBE_STRUCT(ListJobs, (), (id, limit))

struct RetryJob {
  static constexpr std::string_view codingCase = "retryJob";
  Uuid id;
  Uuid failureID;  ///< The failure the user answers.
};
BOOST_DESCRIBE_STRUCT(RetryJob, (), (id, failureID))

struct BeginAction {
  static constexpr std::string_view codingCase = "beginAction";
  Uuid id;  ///< Under which the action is followed.
  MacRecordingAction action;
};
BOOST_DESCRIBE_STRUCT(BeginAction, (), (id, action))

struct ActionStatus {
  static constexpr std::string_view codingCase = "actionStatus";
  Uuid id;
};
BOOST_DESCRIBE_STRUCT(ActionStatus, (), (id))

}  // namespace recording_request

/// One request of the desktop application to the recording side.
using MacRecordingRequest =
    std::variant<recording_request::RecordingStatus, recording_request::ListJobs, recording_request::RetryJob,
                 recording_request::BeginAction, recording_request::ActionStatus>;

namespace recording_request {
constexpr std::string_view codingTypeName(const MacRecordingRequest*) { return "MacRecordingRequest"; }
}  // namespace recording_request

/// The state of an action started with `beginAction`, with the results of an audio check.
struct MacRecordingActionStatus {
  enum class State { pending, completed, failed, busy, sessionMismatch, unknownRequest, requestConflict };
  BOOST_DESCRIBE_NESTED_ENUM(State, pending, completed, failed, busy, sessionMismatch, unknownRequest, requestConflict)

  struct Audio {
    enum class Result { signalDetected, noSignal, permissionRequired, checkFailed };
    BOOST_DESCRIBE_NESTED_ENUM(Result, signalDetected, noSignal, permissionRequired, checkFailed)
    TrackKind kind = TrackKind::microphone;
    Result result = Result::checkFailed;
  };

  Uuid id;
  State state = State::pending;
  std::optional<Uuid> recordingID;
  std::optional<MacRecordingFailure> failure;
  std::optional<std::vector<Audio>> audio;
};
BOOST_DESCRIBE_STRUCT(MacRecordingActionStatus::Audio, (), (kind, result))
BOOST_DESCRIBE_STRUCT(MacRecordingActionStatus, (), (id, state, recordingID, failure, audio))

}  // namespace tessaryn
