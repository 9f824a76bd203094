#pragma once

#include <optional>
#include <string_view>

#include "tessaryn/activity/blocks/capture_reason.hpp"
#include "tessaryn/activity/policy/application_entry.hpp"
#include "tessaryn/activity/text/interface_role.hpp"

namespace tessaryn {

/// The fixed decisions about which applications are never captured, whatever the user allowed,
/// how the recorder's state is named in one word, and which interface nodes hold readable text.
/// Whether the focus is in secret input is decided beside them (protected_focus.hpp).
namespace ActivityCapturePolicy {

/// Nothing when the application may be captured; otherwise `unsupportedApp` for an application
/// without an identity, `passwordManager`, or `recorderApp` for this product and the system
/// sign-in window. Words are matched within the lower-cased bundle identifier.
std::optional<ActivityCaptureReason> classify(std::string_view bundleID);

/// `classify` of the identifier; when that allows the application, `passwordManager` still for an
/// application whose desktop entry shows a keeper of secrets. An application without an entry is
/// judged by its identifier alone.
std::optional<ActivityCaptureReason> classify(std::string_view bundleID,
                                              const std::optional<ActivityApplicationEntry>& entry);

/// Whether a desktop entry shows a password manager, keyring or authenticator: the entry is in the
/// Security category, or its name, generic name, comment or keywords speak of passwords, keyrings
/// or one-time codes. Words are compared whole and without regard to case.
bool keepsSecrets(const ActivityApplicationEntry& entry);

/// A lease this old or older stops capture.
inline constexpr double heartbeatExpirySeconds = 15.0;
/// This long without any input pauses capture.
inline constexpr double idleSeconds = 120.0;

/// "heartbeatExpired", "suspended", "permissionRequired", "idle" or "eligible": the first that
/// applies, in this order.
std::string_view statusWord(bool trusted, bool sessionActive, double heartbeatAgeSeconds, double secondsSinceLastInput);

/// Static text always; a text area only when it is verified read-only; nothing else. The one rule
/// of what is readable text, for every walk.
bool isReadableTextRole(ActivityRole role, bool verifiedReadOnly);

/// A role that could not be read, or a secure text field as role or subrole. The one rule of what
/// is a secret field, for every walk.
bool isSecureField(ActivityRole role, ActivitySubrole subrole);

/// Whether a text area is positively known not to take input: both answers must be known and
/// false. A missing answer (nothing) counts as editable, so user typing is never read as text.
bool isVerifiedReadOnly(ActivityRole role, std::optional<bool> editable, std::optional<bool> valueSettable);

}  // namespace ActivityCapturePolicy
}  // namespace tessaryn
