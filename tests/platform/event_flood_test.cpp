// An application that floods the bus with changes of one label: an observer asked for the title of
// its window hears the window, and nothing of the label; a flood of the window's own title reaches
// it merged into a few notifications.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/desktop/bus_page_application.hpp"
#include "support/present.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::NotificationKind;

enum Node { window, label };

constexpr int eventsPerSecond = 10000;
// What the bus may still be carrying once the application has sent its last event.
constexpr double deliverySeconds = 1;
// The notifications that 5,000 changes of one title may come to, merged as they arrive.
constexpr int mergedAtMost = 50;

std::vector<BusPageNode> windowWithALabel() {
  std::vector<BusPageNode> nodes(2);
  nodes[window] = {.role = ATSPI_ROLE_FRAME, .name = "Notes", .extents = {0, 0, 800, 600}, .children = {label}};
  nodes[label] = {.role = ATSPI_ROLE_LABEL, .text = "Change none", .extents = {10, 10, 300, 20}};
  return nodes;
}

class EventFlood : public ::testing::Test {
 protected:
  std::unique_ptr<desktop::Observer> observeTitleOfTheWindow() {
    const NotificationKind kinds[] = {NotificationKind::titleChanged, NotificationKind::windowChanged};
    return desktop_.observe(application_.element(window), kinds, application_.element(window));
  }

  // Runs a flood of changes of `node` for a while, and waits until the bus has delivered it.
  void flood(int node, double seconds) {
    application_.startFlood(node, eventsPerSecond);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    application_.endFlood();
    std::this_thread::sleep_for(std::chrono::duration<double>(deliverySeconds));
  }

  BusPageApplication application_{windowWithALabel(), "GTK", 0};
  desktop::AtspiDesktop desktop_;
};

TEST_F(EventFlood, AnObserverOfTheWindowsTitleHearsNothingOfALabel) {
  const auto observer = observeTitleOfTheWindow();
  flood(label, 1);
  application_.rename(window, "Notes, renamed");
  const auto heard = observer->next(Deadline::after(5), {});
  EXPECT_EQ(heard, (desktop::Notification{NotificationKind::titleChanged, application_.element(window)}));
}

// The bus hands the events on in chunks as its buffers allow, and each chunk is one notification.
TEST_F(EventFlood, AFloodOfTheWindowsTitleIsAFewNotifications) {
  const auto observer = observeTitleOfTheWindow();
  flood(window, 0.5);
  int heard = 0;
  while (const auto notification = observer->next(Deadline::after(0.5), {})) {
    EXPECT_EQ(notification, (desktop::Notification{NotificationKind::titleChanged, application_.element(window)}));
    ++heard;
  }
  EXPECT_GE(heard, 1);
  EXPECT_LE(heard, mergedAtMost);
}

}  // namespace
}  // namespace tessaryn::testing
