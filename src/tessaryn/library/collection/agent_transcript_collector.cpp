#include "tessaryn/library/collection/agent_transcript_collector.hpp"

#include <algorithm>
#include <cmath>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/collection/collection_sources.hpp"
#include "tessaryn/library/collection/interrupted_import_writes.hpp"

namespace tessaryn {
namespace {

std::vector<std::string> firstErrors(const std::vector<std::string>& errors) {
  return {errors.begin(),
          errors.begin() + static_cast<std::ptrdiff_t>(std::min(errors.size(), AgentCollectionHistory::errorLimit))};
}

// The run's rows are handed on while they are what the file holds, so that they are not read again.
AgentMetadataUpdateReport refreshedMetadata(CollectionRun& run, const std::set<std::string>& providers) {
  if (!run.manifest.matchesFile()) {
    return AgentArchiveMetadataUpdater::refreshWithLeaseHeld(run.storeRoot, providers, run.options);
  }
  return AgentArchiveMetadataUpdater::refreshWithLeaseHeld(run.storeRoot, std::move(run.manifest), providers,
                                                           run.options);
}

std::vector<std::string> refreshMessages(CollectionRun& run, const AgentTranscriptCollectionConfig& config) {
  std::set<std::string> providers;
  for (const auto& source : AgentTranscriptCollector::exportingSources(config.sources)) {
    providers.emplace(rawValue(source.provider));
  }
  std::vector<std::string> messages;
  try {
    messages = refreshedMetadata(run, providers).errors;
  } catch (const std::exception& error) {
    messages = {"Chat metadata: " + describe(error)};
  }
  // The file system's descriptions carry paths, whose bytes need not be UTF-8.
  for (std::string& message : messages) message = escapingInvalidUtf8(message);
  return messages;
}

// Run messages that name a provider belong to that provider's sources of this run.
void recordStatuses(CollectionRun& run, const std::vector<std::string>& runMessages) {
  for (AgentSourceCollectionStatus& status : run.statuses) {
    const std::vector<std::string> own = AgentTranscriptCollector::providerErrors(runMessages, status.provider);
    if (!own.empty()) {
      const AgentSourceCollectionStatus* stored = run.history.status(status.provider, status.inputPath);
      status.lastSuccessAt = stored ? stored->lastSuccessAt : std::nullopt;
      status.errorCount += static_cast<std::int64_t>(own.size());
      status.errors.insert(status.errors.end(), own.begin(), own.end());
      status.errors = firstErrors(status.errors);
    }
  }
  AgentCollectionHistory updated = run.history;
  for (AgentSourceCollectionStatus& status : run.statuses) updated.upsert(std::move(status));
  updated.runErrors = firstErrors(runMessages);
  updated.save(run.storeRoot);
}

AgentCollectionHistory loadedHistory(const std::filesystem::path& storeRoot) {
  try {
    return AgentCollectionHistory::load(storeRoot);
  } catch (const std::exception&) {
    return {};  // the save at the end replaces the unreadable file
  }
}

}  // namespace

AgentTranscriptCollector::AgentTranscriptCollector(AgentCollectionOptions options) : options_(std::move(options)) {}

AgentCollectionReport AgentTranscriptCollector::collect(const AgentTranscriptCollectionConfig& config,
                                                        const std::filesystem::path& storeRoot) {
  const std::scoped_lock serving(mutex_);
  CollectionRun run(storeRoot, options_);
  const AgentCollectionLease lease = AgentCollectionLease::acquire(run.importsFolder);
  // Writes that a killed run cut short left whole private chats under hidden names, and originals
  // stored twice.
  takeUpInterruptedImportWrites(run.importsFolder);
  run.store.removeStaleTemporaries();
  run.manifest = ArchiveManifest::load(run.manifestFile);
  run.history = loadedHistory(run.storeRoot);

  bool paused = false;
  for (const AgentTranscriptSource& source : config.sources) {
    if (!source.enabled) continue;
    if (collectSource(run, source) == SourceOutcome::paused) {
      paused = true;
      break;
    }
  }
  const std::vector<std::string> runMessages = paused ? std::vector<std::string>() : refreshMessages(run, config);
  run.report.errors.insert(run.report.errors.end(), runMessages.begin(), runMessages.end());
  recordStatuses(run, runMessages);
  return run.report;
}

std::int64_t AgentTranscriptCollector::modifiedMilliseconds(Date date) {
  return static_cast<std::int64_t>(std::trunc(date.secondsSince1970() * 1000));
}

std::vector<AgentTranscriptSource> AgentTranscriptCollector::exportingSources(
    const std::vector<AgentTranscriptSource>& sources) {
  std::vector<AgentTranscriptSource> exporting;
  std::ranges::copy_if(sources, std::back_inserter(exporting), &AgentTranscriptSource::exportsNotes);
  return exporting;
}

std::vector<std::string> AgentTranscriptCollector::providerErrors(const std::vector<std::string>& messages,
                                                                  AgentTranscriptProvider provider) {
  const std::string prefix = std::string(rawValue(provider)) + " ";
  std::vector<std::string> own;
  std::ranges::copy_if(messages, std::back_inserter(own),
                       [&](const std::string& message) { return message.starts_with(prefix); });
  return own;
}

}  // namespace tessaryn
