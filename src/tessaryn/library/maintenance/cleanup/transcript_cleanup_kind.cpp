#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_kind.hpp"

#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {

namespace {

struct KindTexts {
  std::string_view title;
  std::string_view detail;
};

constexpr std::string_view sharingDetail =
    "Replace exact duplicate files with shared storage. Every archive path, conversation, branch, and byte remains "
    "available. Future app writes replace files atomically. Do not edit archived originals in place.";

// In the order of the cases.
constexpr std::array<KindTexts, allCleanupKinds.size()> kindTexts{{
    {"Clear search cache",
     "Move the derived search index and passages to Trash. Search needs an index update afterward. Transcripts, "
     "notes, original files, and backups stay intact."},
    {"Remove migration rollback copies",
     "Move verified pre-upgrade copies to Trash. This removes the archive's rollback copies. Retain a separate "
     "backup if you need that recovery history."},
    {"Remove older export snapshots",
     "Move only unreferenced export snapshots to Trash. Every current snapshot and original source revision stays "
     "in place."},
    {"Remove older original revisions",
     "Move superseded originals to Trash. The current original for each chat stays available. Archive first if you "
     "want to keep older provider history."},
    {"Share identical original files", sharingDetail},
    {"Share identical snapshot files", sharingDetail},
    {"Compress original imports",
     "Losslessly compress raw imports in bounded chunks. Verify every decoded byte before replacing the plain copy. "
     "All revisions and content stay available."},
    {"Retire verified export snapshots",
     "With Markdown exports off, retire only snapshots reproduced byte-for-byte from the canonical transcript. Clear "
     "references and move verified snapshots to Trash. Unverified history stays."},
}};

const KindTexts& textsOf(TranscriptCleanupKind kind) { return kindTexts.at(static_cast<std::size_t>(kind)); }

}  // namespace

std::string_view rawValue(TranscriptCleanupKind kind) { return caseName(kind); }

std::optional<TranscriptCleanupKind> cleanupKindNamed(std::string_view text) {
  return caseNamed<TranscriptCleanupKind>(text);
}

std::string_view title(TranscriptCleanupKind kind) { return textsOf(kind).title; }

std::string_view detail(TranscriptCleanupKind kind) { return textsOf(kind).detail; }

bool sharesFiles(TranscriptCleanupKind kind) {
  return kind == TranscriptCleanupKind::duplicateSources || kind == TranscriptCleanupKind::duplicateSnapshots;
}

}  // namespace tessaryn
