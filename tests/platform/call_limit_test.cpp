// A read that was told to stop asks the application nothing more: the questions it still puts
// together are never sent, so a stop never leaves the application answering for nobody.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <stop_token>
#include <vector>

#include "support/desktop/bus_page_application.hpp"
#include "tessaryn/platform/desktop/desktop.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr int paragraphs = 200;

std::vector<BusPageNode> pageOfParagraphs() {
  std::vector<BusPageNode> nodes(1 + paragraphs);
  nodes[0] = {.role = ATSPI_ROLE_DOCUMENT_WEB, .extents = {0, 0, 800, 600}};
  for (int index = 1; index <= paragraphs; ++index) {
    nodes[0].children.push_back(index);
    nodes[static_cast<std::size_t>(index)] = {
        .role = ATSPI_ROLE_PARAGRAPH, .text = "Words", .extents = {0, index, 400, 1}};
  }
  return nodes;
}

TEST(CallLimit, AStoppedReadSendsTheApplicationNoMoreQuestions) {
  BusPageApplication application(pageOfParagraphs(), "Gecko", 0);
  desktop::AtspiDesktop desktop;
  std::vector<desktop::Element> elements;
  for (int index = 1; index <= paragraphs; ++index) elements.push_back(application.element(index));
  ASSERT_TRUE(desktop.children(application.element(0), 0, paragraphs));
  desktop.inspect(elements);

  // The application answers in the order it is asked, so once a later question is answered, it
  // has seen every question sent before.
  const auto before = application.calls();
  ASSERT_TRUE(desktop.children(application.element(0), 0, paragraphs));
  const auto perListing = application.calls() - before;

  std::stop_source stop;
  stop.request_stop();
  {
    desktop::ScopedCallLimit limit(desktop, {.deadline = Deadline::after(10), .stop = stop.get_token()});
    desktop.inspect(elements);
  }
  const auto afterStop = application.calls();
  ASSERT_TRUE(desktop.children(application.element(0), 0, paragraphs));
  EXPECT_EQ(application.calls() - afterStop, perListing);
}

}  // namespace
}  // namespace tessaryn::testing
