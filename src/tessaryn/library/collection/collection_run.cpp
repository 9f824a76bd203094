#include "tessaryn/library/collection/collection_run.hpp"

namespace tessaryn {

CollectionRun::CollectionRun(const std::filesystem::path& root, AgentCollectionOptions runOptions)
    : options(std::move(runOptions)),
      storeRoot(std::filesystem::weakly_canonical(std::filesystem::absolute(root))),
      importsFolder(storeRoot / "agent-imports"),
      manifestFile(importsFolder / "manifest.json"),
      store(storeRoot) {}

std::filesystem::path CollectionRun::chatFolder(const Uuid& transcriptID) const {
  return importsFolder / transcriptID.text();
}

}  // namespace tessaryn
