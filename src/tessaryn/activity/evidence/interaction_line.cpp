#include "tessaryn/activity/evidence/interaction_line.hpp"

#include <vector>

#include "tessaryn/activity/records/observation_prompt.hpp"

namespace tessaryn::ActivityRecall {

std::string interactionLine(const ActivityObservation& observation) {
  std::vector<std::string> parts;
  if (observation.interactions) {
    for (const auto& interaction : *observation.interactions) {
      if (!interaction.payload || interaction.payload->empty()) continue;
      parts.push_back(std::string(promptLabel(interaction.kind)) + " · " + interaction.target + ":\n" +
                      *interaction.payload);
    }
  }
  std::string captured = observation.evidenceText();
  if (!captured.empty()) parts.push_back(std::move(captured));

  std::string line;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) line += '\n';
    line += parts[index];
  }
  return line;
}

}  // namespace tessaryn::ActivityRecall
