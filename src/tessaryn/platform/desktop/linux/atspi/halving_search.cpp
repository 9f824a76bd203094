#include "tessaryn/platform/desktop/linux/atspi/halving_search.hpp"

namespace tessaryn::desktop::atspi {

bool placesRunDownward(const std::map<std::int64_t, Rect>& places) {
  std::optional<double> above;
  for (const auto& [index, place] : places) {
    if (above && place.y < *above) return false;
    above = place.y;
  }
  return true;
}

}  // namespace tessaryn::desktop::atspi
