#pragma once

#include <cstdint>

#include "support/desktop/bus_page_application.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {

/// The desktop of the private session with a `BusPageApplication` in front: every question goes to
/// the accessibility bus as the recorder's desktop sends it, and only which application is in front
/// and where its tree starts are the test's own, since the page application opens no window. Its
/// node 0 is the application, whose children are its windows.
class BusPageDesktop final : public desktop::Desktop {
 public:
  BusPageDesktop(const BusPageApplication& application, desktop::FrontApplication front,
                 desktop::AtspiDesktop::Options options = desktop::AtspiDesktop::defaultOptions());

  std::optional<desktop::FrontApplication> frontApplication() override { return front_; }
  std::optional<double> secondsSinceInput() override { return 0; }
  desktop::SessionState sessionState() override { return atspi_.sessionState(); }
  bool isTrusted() override { return atspi_.isTrusted(); }
  bool requestTrust() override { return atspi_.requestTrust(); }

  std::optional<desktop::Element> application(int pid) override;
  std::optional<desktop::Element> focusedWindow(const desktop::Element& application) override {
    return atspi_.focusedWindow(application);
  }
  std::optional<desktop::Element> mainWindow(const desktop::Element& application) override {
    return atspi_.mainWindow(application);
  }
  std::optional<desktop::Element> focusedElement(const desktop::Element& application) override {
    return atspi_.focusedElement(application);
  }

  desktop::ToolkitFacts toolkitFacts(const desktop::Element& application) override {
    return atspi_.toolkitFacts(application);
  }

  std::optional<desktop::Element> parent(const desktop::Element& element) override { return atspi_.parent(element); }
  desktop::ElementInfo inspect(const desktop::Element& element) override { return atspi_.inspect(element); }
  std::vector<desktop::ElementInfo> inspect(std::span<const desktop::Element> elements) override {
    return atspi_.inspect(elements);
  }
  std::optional<std::string> string(const desktop::Element& element, desktop::StringAttribute attribute) override {
    return atspi_.string(element, attribute);
  }
  std::vector<std::optional<std::string>> strings(std::span<const desktop::Element> elements,
                                                  desktop::StringAttribute attribute) override {
    return atspi_.strings(elements, attribute);
  }
  std::optional<std::vector<desktop::Element>> children(const desktop::Element& element, int offset,
                                                        int limit) override {
    return atspi_.children(element, offset, limit);
  }
  std::vector<std::optional<std::vector<desktop::Element>>> children(std::span<const desktop::Element> elements,
                                                                     int offset, int limit) override {
    return atspi_.children(elements, offset, limit);
  }
  std::optional<std::vector<desktop::Element>> visibleChildren(const desktop::Element& element,
                                                               const desktop::Rect& visibleArea) override {
    return atspi_.visibleChildren(element, visibleArea);
  }
  bool passesOverText(const desktop::Element& element) override { return atspi_.passesOverText(element); }

  std::vector<std::optional<desktop::VisibleText>> visibleTexts(std::span<const desktop::Element> elements,
                                                                std::span<const desktop::Rect> visibleAreas,
                                                                std::span<const std::optional<desktop::Rect>> frames,
                                                                std::int64_t maximumFetched) override {
    return atspi_.visibleTexts(elements, visibleAreas, frames, maximumFetched);
  }
  std::optional<std::string> stringForRange(const desktop::Element& element, desktop::TextRange range) override {
    return atspi_.stringForRange(element, range);
  }
  std::optional<desktop::TextRange> rangeForPosition(const desktop::Element& element, desktop::Point point) override {
    return atspi_.rangeForPosition(element, point);
  }
  std::optional<desktop::Rect> boundsForRange(const desktop::Element& element, desktop::TextRange range) override {
    return atspi_.boundsForRange(element, range);
  }

  std::optional<desktop::CallLimit> limitCalls(const std::optional<desktop::CallLimit>& limit) override {
    return atspi_.limitCalls(limit);
  }

  std::unique_ptr<desktop::Observer> observe(const desktop::Element& application,
                                             std::span<const desktop::NotificationKind> kinds,
                                             const std::optional<desktop::Element>& subject) override {
    return atspi_.observe(application, kinds, subject);
  }

 private:
  desktop::Element root_;
  desktop::FrontApplication front_;
  desktop::AtspiDesktop atspi_;
};

}  // namespace tessaryn::testing
