#pragma once

#include <optional>
#include <string>
#include <variant>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/store/processing_failure.hpp"

namespace tessaryn {

// The five cases of `ProcessingStatus`. Statuses live in memory only and are never coded.
namespace processing_status {

/// Running; `text` is the pipeline's latest progress line ("Transcribing" when the job starts).
struct Transcribing {
  std::string text;
  bool operator==(const Transcribing&) const = default;
};

/// Finished; `location` is where the transcript was last exported, absent when nothing was.
struct Done {
  std::optional<std::string> location;
  bool operator==(const Done&) const = default;
};

/// Failed; `message` is the sentence people read.
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};

/// Waiting on the pending list.
struct Queued {
  bool operator==(const Queued&) const = default;
};

/// In the export and finishing steps.
struct Exporting {
  bool operator==(const Exporting&) const = default;
};

}  // namespace processing_status

/// Where one job of the processing queue stands. Equal when the case and the payload are equal.
using ProcessingStatus =
    std::variant<processing_status::Transcribing, processing_status::Done, processing_status::Failed,
                 processing_status::Queued, processing_status::Exporting>;

/// True while the job still has work ahead: transcribing, queued or exporting.
bool isActive(const ProcessingStatus& status);

/// One job of the processing queue, identified by its transcript's `id`. Jobs live in memory only:
/// the queue hands lists of them to its owner and never writes one to a file.
struct ProcessingJob {
  Uuid id;
  std::string title;  ///< The transcript's title, or the id's text when the title is not known.
  ProcessingStatus status;
  Date updatedAt = Date::distantPast();  ///< When the status last changed.
  std::optional<ProcessingFailure> failure;
  bool restoredFailure = false;  ///< Rebuilt from a failure record when the queue was restored.
  bool failureWasSaved = false;  ///< The failure is stored in a failure record on disk.

  /// A job whose status changed in the distant past, with no failure.
  static ProcessingJob make(Uuid id, std::string title, ProcessingStatus status);

  bool operator==(const ProcessingJob&) const = default;
};

}  // namespace tessaryn
