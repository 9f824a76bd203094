#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcription_options.hpp"

namespace tessaryn {

/// The checkpoints of one processing run: one JSON file per key in the "processing-progress"
/// folder of the recording's session folder, so that a run over exactly the same inputs continues
/// where an interrupted one stopped. docs/formats/processing-checkpoints.md gives the format.
///
/// What callers may rely on:
/// - A value is only ever given back to a store whose identity bytes are those it was saved under;
///   any change of the inputs that make the identity hides every earlier checkpoint.
/// - Every load reads the disk and every save writes it, replacing the key's file atomically, so a
///   reader never sees half a checkpoint. Saves are not synced: a checkpoint lost in a crash costs
///   only the work it held.
/// - The store holds no open file and no lock; one run uses it from one thread at a time.
class ProcessingProgress {
 public:
  static constexpr std::string_view directoryName = "processing-progress";

  /// What the processing run makes its identity bytes from.
  struct AudioIdentity {
    std::string name;  ///< The file's name in the session folder.
    std::uint64_t size = 0;
    Date modified;
    std::uint64_t inode = 0;

    /// The identity of the file itself (a final link is not followed). Throws the file system's
    /// error when it cannot be examined.
    static AudioIdentity of(const std::filesystem::path& file);

    bool operator==(const AudioIdentity&) const = default;
  };

  struct Identity {
    std::int64_t version = 1;
    Transcript transcript;  ///< As loaded when the run began.
    Bytes configuration;    ///< The owner's opaque processing settings.
    std::string engine;
    TranscriptionOptions options;
    std::vector<AudioIdentity> audio;  ///< One per track file, in track order.

    /// The bytes that a store compares: the identity coded in the plain checkpoint form with sorted
    /// keys, the same for the same inputs on every run.
    std::string encoded() const;

    bool operator==(const Identity&) const = default;
  };

  /// A store over `sessionFolder`/processing-progress; nothing is created on disk.
  ProcessingProgress(const std::filesystem::path& sessionFolder, std::string identity);

  const std::filesystem::path& directory() const { return directory_; }
  const std::string& identity() const { return identity_; }

  /// The value saved under `key` by a store of the same identity, or nothing: a missing,
  /// unreadable, undecodable or foreign file is no checkpoint, and stays on disk.
  template <class T>
  std::optional<T> load(std::string_view key) const {
    const std::optional<std::string> value = loadValueText(key);
    if (!value) return std::nullopt;
    try {
      return json::decode<T>(*value, plainDecoding());
    } catch (const std::exception&) {  // A value saved for another type is no checkpoint of this one.
      return std::nullopt;
    }
  }

  /// Writes `value` as the checkpoint of `key`, creating the folder (0700) and the file (0600).
  /// Throws the encoder's or the file system's error; the key's earlier file is then unchanged.
  template <class T>
  void save(const T& value, std::string_view key) const {
    saveValueText(json::encode(value, plainEncoding()), key);
  }

  /// Removes the folder with every checkpoint in it; nothing when it does not exist.
  void removeAll() const;

  /// The file that holds `key`: the hexadecimal of its UTF-8 bytes, then ".json".
  std::filesystem::path fileOf(std::string_view key) const;

  static json::EncodingOptions plainEncoding();
  static json::DecodingOptions plainDecoding();

 private:
  std::optional<std::string> loadValueText(std::string_view key) const;
  void saveValueText(const std::string& valueText, std::string_view key) const;

  std::filesystem::path directory_;
  std::string identity_;
  /// The identity as it is written into every file, coded once for all saves and loads.
  std::string identityText_;
  std::string entryHead_;  ///< The file's text up to its value.
};

/// One two-digit lower-case hexadecimal string per byte, in order.
std::vector<std::string> hexByteStrings(std::string_view bytes);

BOOST_DESCRIBE_STRUCT(ProcessingProgress::AudioIdentity, (), (name, size, modified, inode))
BOOST_DESCRIBE_STRUCT(ProcessingProgress::Identity, (), (version, transcript, configuration, engine, options, audio))

}  // namespace tessaryn
