#include "tessaryn/activity/diary/diary_child.hpp"

#include <utility>

namespace tessaryn {

ActivityDiaryChild ActivityDiaryChild::make(std::string id, std::string revision, bool complete,
                                            std::optional<std::vector<std::string>> sourceReferenceIDs) {
  ActivityDiaryChild child;
  child.id = std::move(id);
  child.revision = std::move(revision);
  child.complete = complete;
  child.sourceReferenceIDs = std::move(sourceReferenceIDs);
  return child;
}

}  // namespace tessaryn
