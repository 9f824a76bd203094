#pragma once

#include <optional>
#include <set>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/capture_device.hpp"
#include "tessaryn/library/model/transcript_store.hpp"
#include "tessaryn/library/store/processing_queue_persistence.hpp"

/// Finishes recordings that stopped without an end because the application or the machine did:
/// their track list is rebuilt from the audio saved in the session folder (headers repaired), they
/// get an end and a note, and they join the processing queue's pending list, so that they are
/// transcribed like any other recording.
namespace tessaryn::InterruptedRecordingRecovery {

inline constexpr std::string_view recoveryNote =
    "Recovered saved audio after recording was interrupted. Audio ends where capture stopped.";

/// Recovers the unfinished recordings made on `device` (all of them, or those in `only`) whose
/// session folder no live capture owns, and returns their ids, newest first. Chats, finished and
/// imported recordings are left alone, as are recordings without any audio. A recording whose track
/// file is refused as audio (`TessarynError::invalidAudio`: a header that cannot be read, or a link,
/// "Recovery does not follow redirected audio files.") stays as it is while the others are recovered,
/// and the first such refusal is thrown at the end. Every other failure stops the whole recovery and
/// is thrown; those recovered before it stay recovered.
std::vector<Uuid> recover(TranscriptStore& store, const ProcessingQueuePersistence& persistence, CaptureDevice device,
                          const std::optional<std::set<Uuid>>& only = std::nullopt);

}  // namespace tessaryn::InterruptedRecordingRecovery
