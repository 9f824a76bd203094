#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

#include "tessaryn/library/model/export_record.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn {

/// Where finished transcripts are exported to.
class Destination {
 public:
  virtual ~Destination() = default;

  /// Tells this destination apart from the other configured ones; the `destination` of every
  /// record it returns.
  virtual std::string identifier() const = 0;

  /// Writes the transcript and returns the record of that export: `identifier()`, where it was
  /// written and when. Blocks until done; throws `Cancelled` once `stop` is requested, and its own
  /// failures unchanged.
  virtual ExportRecord exportTranscript(const Transcript& transcript, std::stop_token stop) = 0;

 protected:
  Destination() = default;
  Destination(const Destination&) = default;
  Destination& operator=(const Destination&) = default;
};

/// A destination that writes into one folder; renames find an earlier export's folder through it.
class FolderBackedDestination : public Destination {
 public:
  virtual std::filesystem::path folderURL() const = 0;
};

}  // namespace tessaryn
