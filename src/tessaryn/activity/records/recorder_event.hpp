#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/activity/blocks/app_diagnostic.hpp"
#include "tessaryn/activity/records/my_words_part.hpp"
#include "tessaryn/activity/records/observation.hpp"

namespace tessaryn {

/// The states of recorder events and what each carries.
namespace ActivityRecorderState {
inline constexpr std::string_view ready = "ready";          ///< Capture started by "start".
inline constexpr std::string_view paused = "paused";        ///< Capture stopped by "stop".
inline constexpr std::string_view suspended = "suspended";  ///< Session inactive or asleep; optional diagnostic.
inline constexpr std::string_view excluded = "excluded";    ///< The frontmost app or window is not captured.
inline constexpr std::string_view capturing = "capturing";  ///< An allowed app is being captured.
inline constexpr std::string_view idle = "idle";            ///< No input event for 120 s.
inline constexpr std::string_view permissionRequired = "permissionRequired";
inline constexpr std::string_view heartbeatExpired = "heartbeatExpired";
inline constexpr std::string_view observation = "observation";  ///< Carries one observation part.
inline constexpr std::string_view words = "words";              ///< Carries one own-words part.
/// A piece of the user's own words could not be split into parts within its limits.
inline constexpr std::string_view wordsSafeguard = "wordsSafeguard";
inline constexpr std::string_view ocrDiagnostic = "ocrDiagnostic";  ///< Carries a diagnostic with its OCR attempt.
/// An event line could not be encoded or was too long; carries nothing.
inline constexpr std::string_view captureEncodingFailed = "captureEncodingFailed";
}  // namespace ActivityRecorderState

/// One line that the capture helper writes on its standard output: a state and at most one payload.
struct ActivityRecorderEvent {
  std::optional<MyWordsPart> wordPart;
  std::string state;
  std::optional<ActivityObservation> observation;
  std::optional<ActivityAppDiagnostic> diagnostic;

  /// Bytes of one encoded event line, the newline excluded.
  static constexpr std::int64_t maximumLineBytes = 65536;

  static ActivityRecorderEvent withState(std::string_view state,
                                         std::optional<ActivityAppDiagnostic> diagnostic = std::nullopt);
  static ActivityRecorderEvent withObservation(ActivityObservation observation);
  static ActivityRecorderEvent withWordPart(MyWordsPart part);

  bool operator==(const ActivityRecorderEvent&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityRecorderEvent, (), (wordPart, state, observation, diagnostic))

}  // namespace tessaryn
