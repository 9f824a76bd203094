#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/environment.hpp"

/// The file exchange through which other processes of this user ask the desktop application for
/// setup and recording operations, and the names both sides agree on.
///
/// One exchange has an identifier and a folder "tessaryn-setup-<UUID>" of its own in the private
/// temporary folder (`privateTemporaryDirectory`). The requesting process creates the folder
/// (mode 0700), writes the request "plan.json" and posts the request notification; the application
/// reads it, carries it out, writes the answer "result.json" beside it and posts the reply
/// notification; the requester reads the answer. Posting and observing the notifications, and what a
/// request and its answer contain, lie with the peers.
///
/// Every file of an exchange holds 1 to 24576 bytes and is private: the folder is a folder (not a
/// link), each file a regular file (not a link), both owned by this user with no access for group
/// or others. Files are created with mode 0600 and never replaced, so an identifier gets one answer.
/// Nothing here removes a folder or a file.
namespace tessaryn::SetupAppMessage {

/// The reverse-DNS prefix of the desktop application's bundle identifier, which the notification
/// names begin with.
inline constexpr std::string_view defaultBundleIdentifierPrefix = "app.tessaryn";

/// `bundleIdentifierPrefix` + ".tessaryn.setup.v1.request": a request was written.
std::string requestNotificationName(std::string_view bundleIdentifierPrefix = defaultBundleIdentifierPrefix);
/// `bundleIdentifierPrefix` + ".tessaryn.setup.v1.reply": an answer was written.
std::string replyNotificationName(std::string_view bundleIdentifierPrefix = defaultBundleIdentifierPrefix);

/// The names under which a peer states the protocol versions it speaks.
inline constexpr std::string_view setupProtocolVersionKey = "TessarynSetupProtocolVersion";
inline constexpr std::string_view recordingOperationsProtocolVersionKey = "TessarynRecordingOperationsProtocolVersion";
/// The kind of exchange that carries recording operations.
inline constexpr std::string_view recordingOperationsKind = "recordingOperations";

/// The largest request or answer, in bytes.
inline constexpr std::size_t maximumFileSize = 24576;

inline constexpr std::string_view requestFileName = "plan.json";
inline constexpr std::string_view resultFileName = "result.json";

/// "tessaryn-setup-" + the identifier in upper case, in the private temporary folder. Creates and
/// checks nothing of the exchange itself (finding the private temporary folder may create it).
std::filesystem::path directory(const Uuid& id, const Environment& environment = Environment::ofProcess());

/// The requester's side: creates the exchange folder of `id` (mode 0700; it must not exist yet) and
/// writes `bytes` as its request with mode 0600. Throws `TessarynError` (configuration) for an empty
/// or oversized request, and the file system's error when the folder or file cannot be created.
void writeRequest(std::string_view bytes, const Uuid& id, const Environment& environment = Environment::ofProcess());

/// The bytes of the request of `id`, undecoded. Throws `TessarynError` (configuration) with
/// "The setup request file is not private to this user." for a folder or file that is not private,
/// and "The request or response is empty or exceeds its size limit." for one that is empty or too
/// large; a missing folder or file, or a failed read, is the file system's own error.
std::string readRequest(const Uuid& id, const Environment& environment = Environment::ofProcess());

/// The bytes of the answer of `id`, under the same checks as `readRequest`.
std::string readResult(const Uuid& id, const Environment& environment = Environment::ofProcess());

/// Writes `bytes` as the answer of `id`, with mode 0600 from the start. The folder must exist and be
/// private; it is not created. Throws `TessarynError` (configuration) with "The recording operations
/// result exceeds its size limit." for an empty or oversized answer, and the file system's error
/// (`std::errc::file_exists` when an answer is there already, which is left as it was).
void writeRecordingOperationsResult(std::string_view bytes, const Uuid& id,
                                    const Environment& environment = Environment::ofProcess());

/// What an item of an exchange must be.
enum class ItemType : std::uint8_t { directory, regularFile };

/// Checks that `item` itself (a link is not followed) is of `type`, owned by this process's real
/// user, with no access for group or others. Throws "The setup request file is not private to this
/// user." (configuration) when not, and the file system's error when it cannot be looked at.
void checkPrivate(const std::filesystem::path& item, ItemType type);

}  // namespace tessaryn::SetupAppMessage
