#pragma once

#include <optional>
#include <string_view>

#include "tessaryn/activity/blocks/capture_reason.hpp"

namespace tessaryn {

/// The fixed decisions about which applications are never captured, whatever the user allowed.
namespace ActivityCapturePolicy {

/// Nothing when the application may be captured; otherwise `unsupportedApp` for an application
/// without an identity, `passwordManager`, or `recorderApp` for this product and the system
/// sign-in window. Words are matched within the lower-cased bundle identifier.
std::optional<ActivityCaptureReason> classify(std::string_view bundleID);

}  // namespace ActivityCapturePolicy
}  // namespace tessaryn
