#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/desktop.hpp"
#include "tessaryn/platform/desktop/linux/bus_connection.hpp"
#include "tessaryn/platform/desktop/linux/bus_message.hpp"
#include "tessaryn/platform/desktop/linux/bus_text.hpp"
#include "tessaryn/platform/desktop/linux/desktop_entries.hpp"
#include "tessaryn/platform/desktop/linux/logind_session.hpp"
#include "tessaryn/platform/desktop/linux/x11_display.hpp"

namespace tessaryn::desktop {

namespace atspi {
struct TextTarget;
struct ResolvedChildren;
struct InspectAnswers;
}  // namespace atspi

/// The desktop of a Linux X11 session: accessibility trees through AT-SPI on its D-Bus bus, the
/// front window and the idle time through the X display, and the session's state through logind.
/// Connections are made when first needed and made again after they break.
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
  std::optional<Element> elementAtPosition(const Element& application, Point point) override;

  std::optional<Element> parent(const Element& element) override;
  ElementInfo inspect(const Element& element) override;
  std::vector<ElementInfo> inspect(std::span<const Element> elements) override;
  std::optional<std::string> string(const Element& element, StringAttribute attribute) override;
  std::vector<std::optional<std::string>> strings(std::span<const Element> elements,
                                                  StringAttribute attribute) override;
  std::optional<int> childCount(const Element& element) override;
  std::optional<std::vector<Element>> children(const Element& element, int offset, int limit) override;
  std::vector<std::optional<std::vector<Element>>> children(std::span<const Element> elements, int offset,
                                                            int limit) override;
  std::optional<std::vector<Element>> visibleChildren(const Element& element, const Rect& visibleArea) override;
  bool passesOverText(const Element& element) override;

  std::optional<TextRange> visibleCharacterRange(const Element& element, const Rect& visibleArea) override;
  std::vector<std::optional<VisibleText>> visibleTexts(std::span<const Element> elements,
                                                       std::span<const Rect> visibleAreas,
                                                       std::span<const std::optional<Rect>> frames) override;
  std::optional<std::string> stringForRange(const Element& element, TextRange range) override;
  std::optional<TextRange> rangeForPosition(const Element& element, Point point) override;
  std::optional<Rect> boundsForRange(const Element& element, TextRange range) override;

  std::optional<CallLimit> limitCalls(const std::optional<CallLimit>& limit) override;

  std::unique_ptr<Observer> observe(const Element& application, std::span<const NotificationKind> kinds,
                                    const std::optional<Element>& subject) override;

 private:
  std::string variable(const std::string& name) const;
  Deadline deadline() const;
  bus::BusConnection* sessionBus();
  std::optional<std::string> accessibilityBusAddress();
  bus::BusConnection* accessibilityBus();
  void announceListener();
  X11Display* display();
  bool isWayland() const;

  struct Window {
    Element element;
    bool active = false;
    bool showing = false;
    std::optional<Rect> frame;
  };
  std::vector<Window> windowsOf(const Element& application, Deadline deadline);
  std::optional<Element> focusInside(const Element& window, Deadline deadline);
  std::optional<Element> searchFocus(const Element& root, Deadline deadline, std::vector<Element>* documents);
  bool isDocument(const Element& element, Deadline deadline);
  std::vector<std::optional<atspi::ResolvedChildren>> resolveChildren(std::span<const Element> elements,
                                                                      Deadline deadline);
  std::optional<Element> textRunAt(const Element& container, Point point, Deadline deadline);
  std::optional<atspi::BusText> textOf(const atspi::TextTarget& target, int endLimit, Deadline deadline);
  /// Whether the application is built on Gecko, which pads the characters outside the Basic
  /// Multilingual Plane (see `BusText`) and answers from a cache that it fills late (see
  /// `settleTexts`).
  bool isGecko(const std::string& busName, Deadline deadline);
  std::optional<std::array<std::int32_t, 4>> rangeExtents(const Element& container, int start, int end,
                                                          Deadline deadline);
  struct VisibleRangeProbe;
  /// Whether a text shows all of it when its frame lies inside the area: a run, a label or a
  /// page's static text, as opposed to a text area that scrolls inside its frame.
  bool cannotScroll(const Element& element) const;
  std::optional<Rect> placeAnswered(const Element& element, const atspi::TextTarget& target,
                                    const bus::BusMessage& reply, Deadline limit);
  void placeTexts(std::span<const Element> elements, std::span<const Rect> areas,
                  std::span<const std::optional<Rect>> frames, std::vector<VisibleRangeProbe>& probes, Deadline limit);
  void readCorners(std::vector<VisibleRangeProbe>& probes, Deadline limit);
  struct EdgeSearch;
  void searchEdges(std::vector<VisibleRangeProbe>& probes, Deadline limit);
  std::vector<EdgeSearch> confirmEdges(std::vector<EdgeSearch>& searches, Deadline limit);
  void trimEllipses(std::vector<VisibleRangeProbe>& probes, Deadline limit);
  void fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
                          std::vector<ElementInfo>& infos, Deadline limit);
  void rememberRole(const Element& element, std::uint32_t role);
  std::optional<std::uint32_t> rememberedRole(const Element& element) const;
  bool isPageNode(const Element& element, std::optional<std::uint32_t> role) const;
  void rememberPageChildren(const Element& parent, const std::vector<Element>& children);
  void settlePlaceholders(std::span<const Element> elements, std::vector<atspi::InspectAnswers>& answers,
                          Deadline limit);
  void settleTexts(std::span<const Element> elements, std::vector<std::optional<std::string>>& texts, Deadline limit);
  void notePassedOverTexts(std::span<const Element> elements, std::span<const std::optional<std::string>> texts,
                           std::span<const std::optional<atspi::ResolvedChildren>> resolved, Deadline limit);
  void notePassedOver(const Element& element);
  bool searchesPaused(const std::string& busName);

  /// Roles never change for a node, and knowing them saves a round trip when children are read.
  static constexpr std::size_t maximumRememberedRoles = 100000;
  static constexpr double searchPauseSeconds = 60;

  Options options_;
  bus::BusConnection sessionBus_;
  bus::BusConnection accessibilityBus_;
  /// What bounds the calls on the accessibility bus, kept for a connection made again.
  std::optional<CallLimit> callLimit_;
  std::unique_ptr<X11Display> display_;
  DesktopEntries entries_;
  LogindSession logind_;
  std::unordered_map<Element, std::uint32_t> roles_;
  /// The nodes met below a document, whose first answers may be placeholders; as many at most as
  /// the roles remembered.
  std::unordered_set<Element> pageNodes_;
  /// The applications that have given the text of a page element with characters of its own (see
  /// `settleTexts`).
  std::unordered_set<std::string> textsFilled_;
  /// The nodes whose own text their children, as last read, pass over (see `passesOverText`).
  std::unordered_set<Element> textPassedOver_;
  /// By bus name: until when the tables of an application that let a search for their rows in view
  /// run out of time are looked at child by child (see `visibleChildren`).
  std::unordered_map<std::string, Deadline> searchesPausedUntil_;
  /// By bus name: whether the application is built on Gecko.
  std::unordered_map<std::string, bool> gecko_;
};

}  // namespace tessaryn::desktop
