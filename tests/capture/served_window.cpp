#include "capture/served_window.hpp"

#include <unistd.h>

#include <optional>

#include "capture/counting_desktop.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {

ActivityReadResult readServedWindow(BusPageApplication& page, const std::string& identifier, const std::string& name,
                                    int applicationNode, int windowNode) {
  desktop::AtspiDesktop inner;
  CountingDesktop desktop(inner);
  const int pid = ::getpid();
  const desktop::Element root = page.element(applicationNode);
  const desktop::Element frame = page.element(windowNode);
  desktop.changeFront = [pid, identifier, name](const auto&) {
    return std::optional(desktop::FrontApplication{.bundleIdentifier = identifier, .name = name, .pid = pid});
  };
  desktop.replaceApplication = [root, pid](int asked) { return asked == pid ? std::optional(root) : std::nullopt; };
  desktop.replaceWindow = [frame](const desktop::Element&) { return std::optional(frame); };
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {identifier};
  return ActivityTextReader::read(desktop, present(desktop.frontApplication()), preferences);
}

}  // namespace tessaryn::testing
