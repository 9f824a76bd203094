#include "tessaryn/platform/desktop/linux/atspi/failed_peers.hpp"

#include <algorithm>

namespace tessaryn::desktop::atspi {

void FailedPeers::remember(std::uint32_t process, const std::string& address, double now) {
  std::erase_if(failures_, [&](const Failure& failure) { return now - failure.at >= rememberedSeconds; });
  if (failures_.size() >= maximumRemembered) failures_.pop_front();
  failures_.push_back({process, address, now});
}

bool FailedPeers::holds(std::uint32_t process, const std::string& address, double now) const {
  return std::ranges::any_of(failures_, [&](const Failure& failure) {
    return now - failure.at < rememberedSeconds && (failure.process == process || failure.address == address);
  });
}

}  // namespace tessaryn::desktop::atspi
