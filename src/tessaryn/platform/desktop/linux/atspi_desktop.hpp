#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/desktop.hpp"
#include "tessaryn/platform/desktop/linux/atspi/ancestry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/applications.hpp"
#include "tessaryn/platform/desktop/linux/atspi/child_resolution.hpp"
#include "tessaryn/platform/desktop/linux/atspi/children_in_view.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/inspection.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_settling.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_visibility.hpp"
#include "tessaryn/platform/desktop/linux/atspi/pages_in_view.hpp"
#include "tessaryn/platform/desktop/linux/atspi/passed_over_text.hpp"
#include "tessaryn/platform/desktop/linux/atspi/string_attributes.hpp"
#include "tessaryn/platform/desktop/linux/atspi/table_rows.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_placement.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_ranges.hpp"
#include "tessaryn/platform/desktop/linux/atspi/windows.hpp"
#include "tessaryn/platform/desktop/linux/workspace/desktop_entries.hpp"
#include "tessaryn/platform/desktop/linux/workspace/display_connection.hpp"
#include "tessaryn/platform/desktop/linux/workspace/logind_session.hpp"

namespace tessaryn::desktop {

/// The desktop of a Linux X11 session: accessibility trees through AT-SPI on its D-Bus bus, the
/// front window and the idle time through the X display, and the session's state through logind.
/// Connections are made when first needed and made again after they break.
///
/// The class is a façade: each call is answered by one part with one job, in the file named after
/// it, and the class only joins them. Of the workspace (workspace/): the X display
/// (`workspace::DisplayConnection`), the owner of the window in front (`workspace::applicationInFront`)
/// and logind (`workspace::LogindSession`). Of AT-SPI (atspi/): the buses and the switch of
/// accessibility (`atspi::Connections`), the applications on the bus (`atspi::Applications`), an
/// application's windows and focus (`atspi::Windows`), the nearest ancestor that means something
/// (`atspi::Ancestry`), one look at many elements (`atspi::Inspection`), text attributes
/// (`atspi::StringAttributes`), the children as the reader sees them (`atspi::ChildResolution`), the children in view
/// of nodes that claim more than a read could use (`atspi::ChildrenInView`, with `atspi::PagesInView` and
/// `atspi::TableRows`), where the visible
/// part of a text lies
/// (`atspi::TextPlacement`), ranges of a text (`atspi::TextRanges`) and what a toolkit means
/// (`atspi::toolkitFactsOf`). Beneath them lie what is remembered of nodes and applications
/// (`atspi::NodeMemory`), the waiting for a page that answers before it is ready
/// (`atspi::PageSettling`), what a page shows beyond its states (`atspi::PageVisibility`) and the
/// text that children pass over (`atspi::PassedOverText`). The AT-SPI parts are made again for each
/// connection to the accessibility bus (see `BusParts`).
class AtspiDesktop final : public Desktop {
 public:
  struct Options {
    /// The longest that one call, or one batch of calls sent together, waits for answers.
    double callSeconds = 1.0;
    /// The variables that locate the session's buses, display and data folders.
    std::map<std::string, std::string> environment;
    /// The system bus, where logind lives; empty for `DBUS_SYSTEM_BUS_ADDRESS` or the usual socket.
    std::string systemBusAddress;
  };

  /// Options with this process's environment.
  static Options defaultOptions();

  explicit AtspiDesktop(Options options = defaultOptions());
  ~AtspiDesktop() override;

  std::optional<FrontApplication> frontApplication() override;
  std::optional<double> secondsSinceInput() override;
  SessionState sessionState() override;
  bool isTrusted() override;
  bool requestTrust() override;

  std::optional<Element> application(int pid) override;
  std::optional<Element> focusedWindow(const Element& application) override;
  std::optional<Element> mainWindow(const Element& application) override;
  std::optional<Element> focusedElement(const Element& application) override;
  ToolkitFacts toolkitFacts(const Element& application) override;

  std::optional<Element> parent(const Element& element) override;
  ElementInfo inspect(const Element& element) override;
  std::vector<ElementInfo> inspect(std::span<const Element> elements) override;
  std::optional<std::string> string(const Element& element, StringAttribute attribute) override;
  std::vector<std::optional<std::string>> strings(std::span<const Element> elements,
                                                  StringAttribute attribute) override;
  std::optional<std::vector<Element>> children(const Element& element, int offset, int limit) override;
  std::vector<std::optional<std::vector<Element>>> children(std::span<const Element> elements, int offset,
                                                            int limit) override;
  std::optional<std::vector<Element>> visibleChildren(const Element& element, const Rect& visibleArea) override;
  bool passesOverText(const Element& element) override;

  std::vector<std::optional<VisibleText>> visibleTexts(std::span<const Element> elements,
                                                       std::span<const Rect> visibleAreas,
                                                       std::span<const std::optional<Rect>> frames,
                                                       std::int64_t maximumFetched) override;
  std::optional<std::string> stringForRange(const Element& element, TextRange range) override;
  std::optional<TextRange> rangeForPosition(const Element& element, Point point) override;
  std::optional<Rect> boundsForRange(const Element& element, TextRange range) override;

  std::optional<CallLimit> limitCalls(const std::optional<CallLimit>& limit) override;

  int unaskedArrivals() const override;
  void dropUnasked() override;

  std::unique_ptr<Observer> observe(const Element& application, std::span<const NotificationKind> kinds,
                                    const std::optional<Element>& subject) override;

 private:
  /// The parts that read through the accessibility bus, with all that they remember of what it
  /// said. They are made again for each connection to the bus: a daemon started again gives its
  /// names from the first again, so a new application may take an old one's name and its nodes the
  /// old paths, and nothing learnt of the old one may stand for it.
  struct BusParts {
    BusParts(atspi::Connections& connections, std::optional<std::uint64_t> bus);
    BusParts(const BusParts&) = delete;
    BusParts& operator=(const BusParts&) = delete;

    /// The number of the connection they were made for (see `Connections::accessibilityBusNumber`).
    std::optional<std::uint64_t> bus;
    atspi::NodeMemory memory;
    atspi::PageSettling settling;
    atspi::PageVisibility visibility;
    atspi::PassedOverText passedOver;
    atspi::Inspection inspection;
    atspi::ChildResolution children;
    atspi::TextPlacement placement;
    atspi::TextRanges ranges;
    atspi::StringAttributes strings;
    atspi::Ancestry ancestry;
    atspi::PagesInView pages;
    atspi::TableRows tableRows;
    atspi::ChildrenInView inView;
    atspi::Windows windows;
    atspi::Applications applications;
  };

  /// The parts for the accessibility bus open now, which is opened first when none is: made again
  /// when another connection has opened since they were made, and while none can be opened.
  BusParts& busParts();

  Options options_;
  atspi::Connections connections_;
  workspace::DisplayConnection display_;
  std::optional<BusParts> busParts_;
  workspace::DesktopEntries entries_;
  workspace::LogindSession logind_;
};

}  // namespace tessaryn::desktop
