#pragma once

#include <optional>

#include "tessaryn/activity/blocks/capture_reason.hpp"
#include "tessaryn/activity/policy/preferences.hpp"
#include "tessaryn/platform/desktop/front_application.hpp"

namespace tessaryn::ActivityTextReader {

/// Why the application in front may not be read, decided before anything of it is asked; nothing
/// when it may. In this order: `unsupportedApp` without an identifier that qualifies; the capture
/// policy's reason for it, or for any other entry of its program (a password manager stays one
/// whichever of its entries names the window, and whatever the user's own entry of its ID says);
/// `notSelected` when the user did not allow it; `unsupportedApp` when the window could as well be
/// another application of its program (`ProgramEntry::couldBeTheWindow`) that the user did not
/// allow, since only a class that any client may write told the two apart.
std::optional<ActivityCaptureReason> refusalOf(const desktop::FrontApplication& application,
                                               const ActivityPreferences& preferences);

}  // namespace tessaryn::ActivityTextReader
