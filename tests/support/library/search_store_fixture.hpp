#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/library/npm_test_packages.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"

namespace tessaryn::testing {

/// The identifier written as `text`; throws for a text that is not one.
Uuid fixtureUuid(std::string_view text);

/// A transcript of one passage per text, as the search tests index it.
Transcript transcriptOfPassages(const Uuid& id, std::string title, const std::vector<std::string>& passages);

/// Writes `transcript` as the document that the transcript store keeps below `storeRoot`.
void storeTranscript(const std::filesystem::path& storeRoot, const Transcript& transcript);

/// Search over the installed test packages, enabled and open to agents, for the store of a temporary
/// home ("<home>/store"), in a clean environment of that home.
inline LocalSearchRuntime::Context installedSearchContext(const std::filesystem::path& home) {
  const NpmTestPackages& packages = NpmTestPackages::installed();
  LocalSearchRuntime::Context context;
  context.config.enabled = true;
  context.config.agentAccess = true;
  context.config.nodePath = packages.node().string();
  context.config.modulePath = packages.folder.string();
  context.storeRoot = home / "store";
  context.environment = Environment::fromVariables({{"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}});
  return context;
}

}  // namespace tessaryn::testing
