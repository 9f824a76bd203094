#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_plan.hpp"

#include <algorithm>

namespace tessaryn {

std::map<std::string, std::string> TranscriptCleanupPlan::sharedPaths() const {
  std::map<std::string, std::string> shared;
  for (const auto& selection : selections) {
    if (selection.primary)
      shared.emplace(rootRelativePath(selection.file, root), rootRelativePath(*selection.primary, root));
  }
  return shared;
}

std::vector<std::string> relativePathsOf(const std::vector<CleanupSelection>& selections,
                                         const std::filesystem::path& root) {
  std::vector<std::string> paths;
  paths.reserve(selections.size());
  for (const auto& selection : selections) paths.push_back(rootRelativePath(selection.file, root));
  return paths;
}

std::vector<std::string> examplesOf(const std::vector<std::string>& paths) {
  const std::size_t count = std::min(paths.size(), TranscriptCleanupPlan::maximumExamples);
  return {paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace tessaryn
