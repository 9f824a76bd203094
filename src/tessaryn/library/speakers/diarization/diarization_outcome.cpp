#include "tessaryn/library/speakers/diarization/diarization_outcome.hpp"

namespace tessaryn {

const DiarizationOutcome& DiarizationOutcome::empty() {
  static const DiarizationOutcome nothing;
  return nothing;
}

}  // namespace tessaryn
