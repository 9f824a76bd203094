#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "support/desktop/front_window.hpp"

namespace tessaryn::testing {

/// An application of this process in front of the desktop: its window on the display, titled
/// `title`, and its tree on the accessibility bus, listed by the registry. Node 0 is the
/// application, node 1 its window. The recorder tells an application by the program that created its
/// window, and one without a desktop entry by a window class that is that program's own name, so
/// the window's class is the name of this test program, and that is the identifier it is given.
class FrontBusApplication {
 public:
  FrontBusApplication(std::vector<BusPageNode> nodes, const std::string& title);

  /// Whether the desktop shows it in front and finds its tree; answered once it does, or after a
  /// patient wait.
  bool ready() const { return ready_; }
  BusPageApplication& bus() { return *bus_; }
  /// The identifier the recorder gives the application, to allow it by.
  const std::string& identifier() const { return identifier_; }
  /// The name of this test program: the class of its windows, and the identifier the recorder gives
  /// an application of this process.
  static std::string programName();
  /// Its window's X identifier.
  std::uint32_t windowID() const { return window_.id(); }

 private:
  std::string identifier_;
  std::unique_ptr<BusPageApplication> bus_;
  FrontWindow window_;
  bool ready_ = false;
};

/// The tree of a window of two labels for a `FrontBusApplication`: one whose text a test changes,
/// and a line that stays.
struct TwoLabelWindow {
  static constexpr int changing = 2;
  static constexpr int steady = 3;
  static constexpr const char* steadyText = "The release notes were filed and the next step was agreed.";
  static std::vector<BusPageNode> nodes();
};

}  // namespace tessaryn::testing
