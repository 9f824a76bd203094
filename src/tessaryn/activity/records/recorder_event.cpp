#include "tessaryn/activity/records/recorder_event.hpp"

#include <utility>

namespace tessaryn {

ActivityRecorderEvent ActivityRecorderEvent::withState(std::string_view state,
                                                       std::optional<ActivityAppDiagnostic> diagnostic) {
  ActivityRecorderEvent event;
  event.state = state;
  event.diagnostic = std::move(diagnostic);
  return event;
}

ActivityRecorderEvent ActivityRecorderEvent::withObservation(ActivityObservation observation) {
  ActivityRecorderEvent event;
  event.state = ActivityRecorderState::observation;
  event.observation = std::move(observation);
  return event;
}

ActivityRecorderEvent ActivityRecorderEvent::withWordPart(MyWordsPart part) {
  ActivityRecorderEvent event;
  event.state = ActivityRecorderState::words;
  event.wordPart = std::move(part);
  return event;
}

}  // namespace tessaryn
