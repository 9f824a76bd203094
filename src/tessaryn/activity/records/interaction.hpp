#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One observed interaction of the user with the frontmost window.
struct ActivityInteraction {
  enum class Kind {
    navigation,
    activationAttempt,
    stateChange,
    selectionChange,
    keyboardAction,
    draft,
    clipboardCopy,
    clipboardPaste,
    contextAfterInteraction,
  };
  BOOST_DESCRIBE_NESTED_ENUM(Kind, navigation, activationAttempt, stateChange, selectionChange, keyboardAction, draft,
                             clipboardCopy, clipboardPaste, contextAfterInteraction)

  Uuid id;
  Date timestamp;
  Kind kind = Kind::navigation;
  std::string target;
  std::optional<std::string> before;
  std::optional<std::string> after;
  /// The text the interaction carried, such as typed, copied or pasted text.
  std::optional<std::string> payload;
  std::optional<Uuid> relatedAttemptID;

  static constexpr std::int64_t maximumTargetCharacters = 120;
  static constexpr std::int64_t maximumStateCharacters = 80;  ///< Of `before` and of `after`.
  static constexpr std::int64_t maximumPayloadCharacters = 512;

  bool operator==(const ActivityInteraction&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityInteraction, (), (id, timestamp, kind, target, before, after, payload, relatedAttemptID))

}  // namespace tessaryn
