#include "support/desktop/bus_page_desktop.hpp"

#include <utility>

namespace tessaryn::testing {

BusPageDesktop::BusPageDesktop(const BusPageApplication& application, desktop::FrontApplication front,
                               desktop::AtspiDesktop::Options options)
    : root_(application.element(0)), front_(std::move(front)), atspi_(std::move(options)) {}

std::optional<desktop::Element> BusPageDesktop::application(int pid) {
  if (pid != front_.pid) return std::nullopt;
  return root_;
}

}  // namespace tessaryn::testing
