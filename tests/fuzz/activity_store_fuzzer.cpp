// Any bytes as the files of the activity store: "preferences.json" and one stored segment. Each
// read gives its result or refuses with a documented error (TessarynError, the record validation's
// error, the JSON reader's DecodingError or the file system's error). Preferences that were read
// save and read back the same, and the retention pass leaves a segment that read either gone or
// still readable.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/activity/records/record_validation_error.hpp"
#include "tessaryn/activity/store/activity_store.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tessaryn;

const Uuid segmentID = *Uuid::parse("5A6B7C8D-0000-4000-8000-000000000001");
constexpr std::int64_t storeBytes = std::int64_t{64} << 20;
// A retention pass two days after the seed's segment ended: its raw content expires.
const Date pruningTime = Date::fromSecondsSince1970(1'781'800'000);

using fuzzing::require;

// What a reader gave, or nothing when it refused in a documented way.
template <class Read>
auto readOrRefused(Read read) {
  return fuzzing::readOrRefused<TessarynError, ActivityRecordValidationError, json::DecodingError,
                                fs::filesystem_error>(read);
}

void readPreferences(const ActivityStore& store, std::string_view bytes) {
  fuzzing::writeBytes(store.root() / "preferences.json", bytes);
  const auto preferences = readOrRefused([&] { return store.loadPreferences(); });
  if (!preferences) return;
  if (!readOrRefused([&] { return (store.savePreferences(*preferences), true); })) return;
  require(store.loadPreferences() == *preferences);
}

void readSegment(const ActivityStore& store, std::string_view bytes) {
  const fs::path file = store.root() / "segments" / (segmentID.text() + ".json");
  fs::create_directories(file.parent_path());
  fuzzing::writeBytes(file, bytes);
  readOrRefused([&] { return store.page(0, 50); });
  const bool stored = readOrRefused([&] { return store.loadSegment(segmentID); }).has_value();
  readOrRefused([&] { return (store.prune(pruningTime), true); });
  if (stored && fs::exists(file)) store.loadSegment(segmentID);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch;
  const std::string_view bytes = fuzzing::bytesOf(data, size);
  const ActivityStore store(scratch.emptied("activity"), storeBytes);
  readPreferences(store, bytes);
  readSegment(store, bytes);
  return 0;
}
