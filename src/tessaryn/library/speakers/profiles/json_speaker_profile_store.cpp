#include "tessaryn/library/speakers/profiles/json_speaker_profile_store.hpp"

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"

namespace tessaryn {
namespace {

// Ten records of a few hundred numbers each take some tens of kilobytes; anything near this is not
// a profile.
constexpr std::size_t maximumProfileBytes = std::size_t{16} * 1024 * 1024;

std::vector<std::filesystem::path> profileDocuments(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> documents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".json") documents.push_back(entry.path());
  }
  std::ranges::sort(documents);
  return documents;
}

}  // namespace

JSONSpeakerProfileStore::JSONSpeakerProfileStore(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path JSONSpeakerProfileStore::fileOf(const Uuid& id) const {
  return speakersDirectory() / (id.text() + ".json");
}

std::vector<SpeakerProfile> JSONSpeakerProfileStore::profiles() {
  const auto folder = speakersDirectory();
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder))) return {};
  std::vector<SpeakerProfile> found;
  for (const auto& document : profileDocuments(folder)) {
    found.push_back(TessarynJSON::decode<SpeakerProfile>(readRegularFile(document, maximumProfileBytes)));
  }
  return found;
}

void JSONSpeakerProfileStore::save(const SpeakerProfile& profile) {
  std::filesystem::create_directories(speakersDirectory());
  writeFileAtomically(fileOf(profile.id), TessarynJSON::encode(profile), {.mode = std::nullopt});
}

void JSONSpeakerProfileStore::deleteProfile(const Uuid& id) {
  const auto file = fileOf(id);
  if (std::filesystem::exists(std::filesystem::symlink_status(file))) std::filesystem::remove(file);
}

}  // namespace tessaryn
