#include "tessaryn/activity/evidence/retained_overview.hpp"

#include <algorithm>
#include <set>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn::ActivityRetainedOverview {
namespace {

constexpr std::size_t listedApps = 4;
constexpr std::size_t shownDetails = 4;
constexpr std::size_t fewestShownDetails = 2;

std::vector<std::size_t> candidateOrder(std::size_t count) {
  std::vector<std::size_t> order = {0, count - 1, count / 3, 2 * count / 3};
  for (std::size_t position = 0; position < count; ++position) order.push_back(position);
  return order;
}

std::vector<std::size_t> chosenPositions(const std::vector<ActivityRetainedDetail>& details) {
  const std::vector<std::size_t> order = candidateOrder(details.size());
  std::set<std::size_t> chosen;
  std::set<Uuid> covered;
  // First pass: spread over observations not shown yet.
  for (const std::size_t position : order) {
    if (chosen.size() >= shownDetails) break;
    if (chosen.contains(position)) continue;
    const auto& ids = details[position].sourceObservationIDs;
    const bool allCovered = std::all_of(ids.begin(), ids.end(), [&](const Uuid& id) { return covered.contains(id); });
    if (!chosen.empty() && allCovered) continue;
    chosen.insert(position);
    covered.insert(ids.begin(), ids.end());
  }
  for (const std::size_t position : order) {
    if (chosen.size() >= shownDetails) break;
    chosen.insert(position);
  }
  return {chosen.begin(), chosen.end()};
}

std::string rendered(const std::vector<ActivityRetainedDetail>& details, const std::vector<std::size_t>& positions) {
  std::string text = "Captured content:\n";
  for (std::size_t index = 0; index < positions.size(); ++index) {
    if (index > 0) text += '\n';
    text += "• " + details[positions[index]].text;
  }
  return text;
}

}  // namespace

std::string title(const std::vector<std::string>& appNames) {
  const std::set<std::string> distinct(appNames.begin(), appNames.end());
  std::string title = "Activity in ";
  std::size_t listed = 0;
  for (const auto& name : distinct) {
    if (listed == listedApps) break;
    if (listed > 0) title += ", ";
    title += name;
    listed += 1;
  }
  return title;
}

std::string text(const std::vector<ActivityRetainedDetail>& details, const std::vector<std::string>& appNames) {
  if (details.empty()) {
    return title(appNames) +
           ". No details passed the local source checks. Captured evidence can be inspected separately.";
  }
  std::vector<std::size_t> positions = chosenPositions(details);
  std::string text = rendered(details, positions);
  while (hasMoreCharactersThan(text, static_cast<std::size_t>(maximumTextCharacters)) &&
         positions.size() > fewestShownDetails) {
    positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(positions.size() / 2));
    text = rendered(details, positions);
  }
  return text;
}

}  // namespace tessaryn::ActivityRetainedOverview
