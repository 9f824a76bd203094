#include "tessaryn/library/model/track_result.hpp"

namespace tessaryn {

TrackInfo TrackResult::trackInfo(Date transcriptStartedAt) const {
  return TrackInfo{kind, std::string(trackFileName(kind)), duration, startedAt - transcriptStartedAt};
}

}  // namespace tessaryn
