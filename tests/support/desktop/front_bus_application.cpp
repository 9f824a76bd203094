#include "support/desktop/front_bus_application.hpp"

#include <atspi/atspi-constants.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "support/desktop/live_desktop.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {

std::string FrontBusApplication::programName() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
}

FrontBusApplication::FrontBusApplication(std::vector<BusPageNode> nodes, const std::string& title)
    : identifier_(programName()), bus_(BusPageApplication::listed(std::move(nodes))), window_(identifier_, title) {
  desktop::AtspiDesktop desktop;
  const int pid = ::getpid();
  ready_ = waitUntil([&] {
    const auto front = desktop.frontApplication();
    if (!front || front->pid != pid) return false;
    const auto root = desktop.application(pid);
    return root && desktop.focusedWindow(*root);
  });
}

std::vector<BusPageNode> TwoLabelWindow::nodes() {
  std::vector<BusPageNode> nodes(4);
  nodes[0] = {.role = ATSPI_ROLE_APPLICATION, .name = "Labels", .children = {1}};
  nodes[1] = {.role = ATSPI_ROLE_FRAME,
              .name = "Labels",
              .active = true,
              .extents = {0, 0, 800, 600},
              .children = {changing, steady}};
  nodes[changing] = {.role = ATSPI_ROLE_LABEL, .text = "No change yet", .extents = {10, 10, 300, 20}};
  nodes[steady] = {.role = ATSPI_ROLE_LABEL, .text = steadyText, .extents = {10, 40, 700, 20}};
  return nodes;
}

}  // namespace tessaryn::testing
