#include "tessaryn/library/maintenance/report/transcript_storage_category.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn {

namespace {

using Category = TranscriptStorageCategory;

struct CategoryTexts {
  std::string_view title;
  std::string_view detail;
  std::string_view advice;
};

// In the order of the cases.
constexpr std::array<CategoryTexts, storageCategoryCount> categoryTexts{{
    {"Canonical transcripts",
     "The transcripts you read and edit in Tessaryn. This is the source of truth for the library.",
     "Keep. Deleting a transcript removes it from the library."},
    {"Original source revisions",
     "Original imported conversation records, including provider metadata and earlier versions. They can contain "
     "details absent from the readable transcript.",
     "Keep the current original. Archive older originals to a folder you choose, or review them for removal. Shared "
     "frames count once."},
    {"Export recovery snapshots",
     "Compressed copies of exported Markdown. Tessaryn compares the current snapshot with your note before updating "
     "it, so your edits are protected. Earlier snapshots preserve export history.",
     "When exports are enabled, current snapshots protect note edits. With exports off, retire verified snapshots "
     "through reviewed cleanup. Unverified snapshots stay."},
    {"Migration rollback copies",
     "Copies of transcripts and notes saved before a metadata upgrade. They let you recover the state before that "
     "upgrade. They are separate from the current export snapshots.",
     "Optional recovery history after the upgraded transcripts and notes have been verified and separately backed "
     "up. Review cleanup checks the current files. Moving these copies to Trash removes archive rollback; retain a "
     "separate backup if you need it."},
    {"Managed provider inputs",
     "Local provider-history files collected for import. These are inputs to the collector, not just search cache. "
     "Some already share storage with archived originals.",
     "Keep while collection uses these inputs. Do not clear them as cache."},
    {"Search passages \u00B7 text",
     "Derived text fragments used by Local Search. The canonical transcripts remain separate.",
     "Rebuildable. Remove search index in Local Search clears derived search data; search needs an index update "
     "afterward."},
    {"Search passages \u00B7 tools and events",
     "Derived tool and event fragments used by Local Search. Original tool payloads remain in the transcript archive.",
     "Rebuildable. Use text-only indexing and update the index to exclude these files while keeping the original "
     "tool payloads. Database disk use may not shrink until compaction."},
    {"Search database and metadata",
     "The search index, lookup metadata, and indexing checkpoints. These support keyword search and result links.",
     "Rebuildable. Remove search index in Local Search clears it. Rebuilding a large history takes time."},
    {"Recording sessions", "Recording session folders. These can contain retained audio and unfinished work.",
     "Review audio retention and unfinished recordings first. The audio purge command supports a dry run. Deleting "
     "audio prevents listening or retranscribing."},
    {"Speaker profiles",
     "Saved speaker names and voice embeddings used for identification. Some profiles may also sync through your "
     "existing iCloud setting.",
     "Keep unless you want to forget a speaker. Use the speaker controls rather than removing profile files by "
     "hand."},
    {"Markdown destination folders",
     "Readable Markdown copies in your configured destination folders. They can contain edits you made outside "
     "Tessaryn.",
     "Review before deleting. External edits may exist only here, and an enabled collector may recreate missing "
     "notes."},
    {"Search add-on",
     "The optional QMD search software and its managed runtime. This category does not include the search database.",
     "Removable through Local Search. Search and MCP retrieval need the add-on installed again. Transcript files stay "
     "intact."},
    {"Client configuration backups",
     "Client configuration copies saved before connecting Claude Code or Codex to Tessaryn MCP.",
     "Optional after verifying the connection and retaining any configuration you may need to restore. No cleanup "
     "action is available here."},
    {"Activity files", "The local Activity database, journals, and supporting files.",
     "Review your Activity retention settings or preview eligible Activity history."},
    {"Downloaded models", "Files in the Tessaryn models folder used for on-device processing.",
     "Installed models support local processing. Review the model settings before changing them."},
    {"Other managed files", "Managed files that this scanner cannot classify more precisely.",
     "Review the files before considering removal. This category is not a safe-to-delete recommendation."},
}};

const CategoryTexts& textsOf(Category category) { return categoryTexts.at(static_cast<std::size_t>(category)); }

// The first component settles every folder of the root but "search" and "agent-imports".
struct FolderCategory {
  std::string_view folder;
  Category category;
};
constexpr std::array<FolderCategory, 3> plainFolders{{
    {"transcripts", Category::transcripts},
    {"sessions", Category::sessions},
    {"speakers", Category::profiles},
}};

constexpr std::array<std::string_view, 2> migrationBackupNames{"before-metadata-v1.json.lzfse",
                                                               "before-metadata-v1.note.lzfse"};
constexpr std::string_view snapshotSuffix = ".export.md.lzfse";
constexpr std::string_view textPassageSuffix = "-text.md";
constexpr std::string_view managedInputsFolder = "codex-history";

std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool isUuid(std::string_view text) { return Uuid::parse(text).has_value(); }

bool isSnapshotName(std::string_view name) {
  return name.ends_with(snapshotSuffix) && isUuid(name.substr(0, name.size() - snapshotSuffix.size()));
}

Category searchCategory(const std::vector<std::string_view>& components) {
  if (components.size() >= 4 && components[1] == "passages")
    return components.back().ends_with(textPassageSuffix) ? Category::textPassages : Category::toolPassages;
  return Category::searchDatabase;
}

std::optional<Category> chatFolderCategory(const std::vector<std::string_view>& components) {
  if (!isUuid(components[1])) return std::nullopt;
  if (components.size() == 4 && RawSourceArchive::isFramesSourceName(components[2])) return Category::sourceRevisions;
  if (components.size() != 3) return std::nullopt;
  const std::string_view name = components[2];
  if (std::ranges::find(migrationBackupNames, name) != migrationBackupNames.end()) return Category::migrationBackups;
  if (RawSourceArchive::isFileSourceName(name)) return Category::sourceRevisions;
  if (isSnapshotName(name)) return Category::exportSnapshots;
  return std::nullopt;
}

Category agentImportsCategory(const std::vector<std::string_view>& components) {
  if (components.size() == 1) return Category::other;
  if (const auto category = chatFolderCategory(components)) return *category;
  return components[1] == managedInputsFolder ? Category::managedInputs : Category::other;
}

}  // namespace

std::array<TranscriptStorageCategory, storageCategoryCount> allStorageCategories() {
  std::array<TranscriptStorageCategory, storageCategoryCount> categories{};
  for (std::size_t index = 0; index < storageCategoryCount; ++index)
    categories.at(index) = static_cast<TranscriptStorageCategory>(index);
  return categories;
}

std::string_view title(TranscriptStorageCategory category) { return textsOf(category).title; }
std::string_view detail(TranscriptStorageCategory category) { return textsOf(category).detail; }
std::string_view advice(TranscriptStorageCategory category) { return textsOf(category).advice; }

TranscriptStorageCategory storageCategory(std::string_view relativePath) {
  const auto components = componentsOf(relativePath);
  if (components.empty()) return Category::other;
  const std::string_view first = components.front();
  for (const auto& folder : plainFolders) {
    if (first == folder.folder) return folder.category;
  }
  if (first == "search") return searchCategory(components);
  if (first == "agent-imports") return agentImportsCategory(components);
  return Category::other;
}

}  // namespace tessaryn
