#include "tessaryn/activity/diary/diary_response.hpp"

#include <utility>

namespace tessaryn {

ActivityDiaryResponse ActivityDiaryResponse::make(std::string revision, std::vector<std::string> factIDs) {
  ActivityDiaryResponse response;
  response.revision = std::move(revision);
  response.factIDs = std::move(factIDs);
  return response;
}

}  // namespace tessaryn
