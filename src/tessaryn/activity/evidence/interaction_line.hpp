#pragma once

#include <string>

#include "tessaryn/activity/records/observation.hpp"

namespace tessaryn::ActivityRecall {

/// The whole source text of an observation: for each interaction with a non-empty payload, in
/// stored order, its prompt label ("Viewed", "Copy attempt", "Draft · not evidence of
/// submission"...), " · ", its target, ":", a line feed and the payload; then the captured text
/// (the joined evidence text, else `text`). The non-empty parts are joined with line feeds.
std::string interactionLine(const ActivityObservation& observation);

}  // namespace tessaryn::ActivityRecall
