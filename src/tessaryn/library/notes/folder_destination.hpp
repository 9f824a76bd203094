#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/model/destination.hpp"
#include "tessaryn/library/model/folder_destination_config.hpp"
#include "tessaryn/library/notes/markdown_template.hpp"

namespace tessaryn {

/// Exports transcripts as Markdown notes into one folder of the user's choice.
///
/// An export renders the note with the destination's template, creates the folder when needed and
/// then holds an exclusive lock on the folder itself (`FolderLock`: no lock file among the notes)
/// while it finds the file and writes it; readers of notes in the folder take the shared lock. The
/// note is written directly in the folder, under its rendered name when that is free, or over the
/// regular file there whose front matter names the same transcript; otherwise "-2", "-3" and so on
/// go before the extension. Symbolic links, folders and other files that are not regular are never
/// read, followed or replaced. The note is written whole by an atomic rename, with the system's
/// default permissions.
///
/// A reviewed export writes exactly a note that the user approved, under the approved name, and
/// refuses when anything changed since the approval.
///
/// Every failure of an export is a `TessarynError` (destinationFailed) whose text starts with the
/// destination's id and ": "; a stop request ends it with `Cancelled` before anything is written.
/// The destination is immutable and may be shared between threads.
class FolderDestination final : public FolderBackedDestination {
 public:
  /// What the user approved for a reviewed export.
  struct ReviewedExport {
    std::string filename;  ///< The approved file name: a plain name ending in ".md", in any case.
    /// True when the bytes about to be written are the approved note.
    std::function<bool(std::string_view bytes)> content;
    /// True when the bytes found at the approved path are the ones the user saw when approving.
    std::function<bool(std::string_view bytes)> existing;
  };

  /// The file an export would write, and its bytes.
  struct PlannedNote {
    std::filesystem::path file;
    std::string bytes;

    bool operator==(const PlannedNote&) const = default;
  };

  /// The largest existing note that is read to find out whose it is; a bigger file is passed over.
  static constexpr std::size_t maximumNoteBytes = std::size_t{64} * 1024 * 1024;

  /// The template is made from the configuration's two templates and `userName`. `environment`
  /// gives the home folder for a leading "~" in the folder path; `clock` the export dates.
  FolderDestination(FolderDestinationConfig config, TimeZone timeZone, std::optional<std::string> userName,
                    std::optional<ReviewedExport> reviewed = std::nullopt,
                    Environment environment = Environment::ofProcess(), const Clock& clock = systemClock());

  /// `config.id`.
  std::string identifier() const override { return config_.id; }
  const FolderDestinationConfig& config() const { return config_; }
  const MarkdownTemplate& noteTemplate() const { return template_; }

  /// The configured path with a leading "~" expanded and dot components resolved, made absolute
  /// against the current folder; worked out anew on every call.
  std::filesystem::path folderURL() const override;

  /// Writes the transcript's note and returns {id, the note's path, now}.
  ExportRecord exportTranscript(const Transcript& transcript, std::stop_token stop) override;

  /// The file and bytes that an export without review would choose and write now, with the names in
  /// `avoiding` (lower case; candidates are lower-cased before the lookup) treated as taken. Writes
  /// nothing and takes only the shared lock, while it reads existing notes. Throws `TessarynError`
  /// (destinationFailed) when the rendered file name is not a plain file name, as an export would.
  PlannedNote plannedNote(const Transcript& transcript, const std::set<std::string>& avoiding) const;
  /// The file of `plannedNote` alone, chosen the same way without rendering the note's body.
  std::filesystem::path plannedFile(const Transcript& transcript, const std::set<std::string>& avoiding) const;

  /// Removes, under the folder's exclusive lock, the temporary notes (".<note>.md.<uuid>.tmp") that
  /// exports killed in mid-write left in `folder`; every export does so before it writes. Nothing
  /// else is touched, and a folder that is not there is left alone. Throws the file system's error
  /// when the folder cannot be locked.
  static void removeStaleTemporaryNotes(const std::filesystem::path& folder);

  /// The front-matter transcript id of the note at `file`, read under the shared lock of its
  /// folder; nothing when it is not a readable regular UTF-8 file or names no transcript.
  static std::optional<std::string> transcriptID(const std::filesystem::path& file);

  /// The front-matter transcript id of a note's text: from the first line that begins with
  /// "transcript_id:", the rest of that line without spaces and tabs at either end. The line may
  /// stand anywhere in the text.
  static std::optional<std::string> frontMatterTranscriptID(std::string_view text);

 private:
  struct Note {
    std::string filename;
    std::string bytes;
  };

  struct Target {
    std::filesystem::path file;
    bool upToDate = false;  ///< The file already holds exactly the note.
  };

  Note noteFor(const Transcript& transcript) const;
  std::string filenameFor(const Transcript& transcript) const;
  std::filesystem::path chosenPath(const std::string& filename, const Transcript& transcript,
                                   const std::set<std::string>& avoiding) const;
  std::filesystem::path exportInto(const std::filesystem::path& folder, const Note& note, const Transcript& transcript,
                                   const std::stop_token& stop) const;
  static void requireApproved(const ReviewedExport& approved, const Note& note);
  static Target reviewedTarget(const ReviewedExport& approved, const std::filesystem::path& folder, const Note& note,
                               const Transcript& transcript);
  void requirePlainFileName(const std::string& filename) const;

  FolderDestinationConfig config_;
  MarkdownTemplate template_;
  TimeZone timeZone_;
  std::optional<ReviewedExport> reviewed_;
  Environment environment_;
  const Clock* clock_;
};

}  // namespace tessaryn
