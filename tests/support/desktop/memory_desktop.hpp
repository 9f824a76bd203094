#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/desktop.hpp"

namespace tessaryn::testing {

/// One element of the in-memory desktop, as a test builds it. Every field is what the desktop
/// answers for the element; the flags at the end make it fail the way real applications do.
struct MemoryElement {
  desktop::Role role = desktop::Role::group;
  desktop::Subrole subrole = desktop::Subrole::none;
  std::string title{};
  std::string value{};
  std::string description{};
  std::optional<std::string> url{};
  bool hidden = false;
  bool editable = false;
  bool focused = false;
  bool protectedContent = false;
  std::optional<bool> valueSettable{};
  std::optional<desktop::Rect> frame{};
  bool visibilityUnverified = false;
  bool labelUnread = false;

  /// The range that `visibleTexts` answers; when absent it answers the whole value for an element
  /// that lies inside the visible area, and nothing otherwise.
  std::optional<desktop::TextRange> visibleRange{};
  /// The answers of the position questions of the text; absent hooks answer nothing.
  std::function<std::optional<desktop::TextRange>(desktop::Point)> rangeAtPoint{};
  std::function<std::optional<desktop::Rect>(desktop::TextRange)> boundsOfRange{};

  bool unreadable = false;          ///< Its states cannot be read: it inspects as the empty role.
  bool childrenUnreadable = false;  ///< Its children cannot be read.
  bool passesOverText = false;      ///< Its children leave out text of its own (see the desktop's).
  /// The desktop learns that only after it was first asked, as of a text that was a browser's
  /// placeholder when the children were read.
  bool passesOverTextLate = false;
  /// The children it lists as in view, whatever the area asked about; none says nothing of them.
  std::vector<desktop::Element> visibleChildren{};
};

/// A desktop held in memory, for tests of code that reads the desktop. Tests build applications and
/// their trees, choose the application in front and the focus, and post notifications; the desktop
/// answers like a real one, in UTF-16 offsets, and counts the questions it is asked.
class MemoryDesktop final : public desktop::Desktop {
 public:
  MemoryDesktop();
  ~MemoryDesktop() override;

  /// Adds an application with its process identifier; answers its root element.
  desktop::Element addApplication(int pid, std::optional<std::string> bundleIdentifier, std::string name);
  /// Gives an application what its desktop entry says of it.
  void setApplicationEntry(int pid, ActivityApplicationEntry entry);
  /// What the application's toolkit means by its answers; by default it may do both things that
  /// `ToolkitFacts` names.
  void setToolkitFacts(int pid, desktop::ToolkitFacts facts);
  /// Adds an element as the last child of `parent`; answers it.
  desktop::Element add(const desktop::Element& parent, MemoryElement element);
  /// The element as built, for a test to change it.
  MemoryElement& element(const desktop::Element& element);
  /// Detaches an element and its subtree; questions about them then fail.
  void remove(const desktop::Element& element);

  /// Puts an application in front, or none.
  void setFrontApplication(std::optional<int> pid);
  void setFocusedWindow(const desktop::Element& application, std::optional<desktop::Element> window);
  void setFocusedElement(const desktop::Element& application, std::optional<desktop::Element> element);
  void setSecondsSinceInput(std::optional<double> seconds) { secondsSinceInput_ = seconds; }
  void setSessionState(desktop::SessionState state) { sessionState_ = state; }
  void setTrusted(bool trusted) { trusted_ = trusted; }
  /// Whether `requestTrust` grants access.
  void setGrantsTrustOnRequest(bool grants) { grantsTrust_ = grants; }
  /// Delivers a notification to the observers of the application that owns the element.
  void post(const desktop::Notification& notification);
  /// Every observer made so far answers nothing from now on, as one whose connection broke does.
  void breakObservers();
  /// How often a broken observer has answered so.
  int brokenAnswers() const { return *brokenAnswers_; }

  /// How often an element was inspected, its children read, or its text asked for.
  int inspections(const desktop::Element& element) const;
  int childReads(const desktop::Element& element) const;
  int textReads(const desktop::Element& element) const;
  /// The area last given when the children in view of an element were asked for.
  std::optional<desktop::Rect> visibleAreaAsked(const desktop::Element& element) const;
  int trustRequests() const { return trustRequests_; }

  std::optional<desktop::FrontApplication> frontApplication() override;
  std::optional<double> secondsSinceInput() override { return secondsSinceInput_; }
  desktop::SessionState sessionState() override { return sessionState_; }
  bool isTrusted() override { return trusted_; }
  bool requestTrust() override;

  std::optional<desktop::Element> application(int pid) override;
  std::optional<desktop::Element> focusedWindow(const desktop::Element& application) override;
  std::optional<desktop::Element> mainWindow(const desktop::Element& application) override;
  std::optional<desktop::Element> focusedElement(const desktop::Element& application) override;
  desktop::ToolkitFacts toolkitFacts(const desktop::Element& application) override;

  std::optional<desktop::Element> parent(const desktop::Element& element) override;
  desktop::ElementInfo inspect(const desktop::Element& element) override;
  std::vector<desktop::ElementInfo> inspect(std::span<const desktop::Element> elements) override;
  std::optional<std::string> string(const desktop::Element& element, desktop::StringAttribute attribute) override;
  std::vector<std::optional<std::string>> strings(std::span<const desktop::Element> elements,
                                                  desktop::StringAttribute attribute) override;
  std::optional<std::vector<desktop::Element>> children(const desktop::Element& element, int offset,
                                                        int limit) override;
  std::vector<std::optional<std::vector<desktop::Element>>> children(std::span<const desktop::Element> elements,
                                                                     int offset, int limit) override;
  std::optional<std::vector<desktop::Element>> visibleChildren(const desktop::Element& element,
                                                               const desktop::Rect& visibleArea) override;
  bool passesOverText(const desktop::Element& element) override;

  std::vector<std::optional<desktop::VisibleText>> visibleTexts(std::span<const desktop::Element> elements,
                                                                std::span<const desktop::Rect> visibleAreas,
                                                                std::span<const std::optional<desktop::Rect>> frames,
                                                                std::int64_t maximumFetched) override;
  std::optional<std::string> stringForRange(const desktop::Element& element, desktop::TextRange range) override;
  std::optional<desktop::TextRange> rangeForPosition(const desktop::Element& element, desktop::Point point) override;
  std::optional<desktop::Rect> boundsForRange(const desktop::Element& element, desktop::TextRange range) override;

  std::unique_ptr<desktop::Observer> observe(const desktop::Element& application,
                                             std::span<const desktop::NotificationKind> kinds,
                                             const std::optional<desktop::Element>& subject) override;

 private:
  struct Node;
  struct Application;
  class Channel;

  Node* find(const desktop::Element& element);
  const Node* find(const desktop::Element& element) const;
  Application* applicationOf(const desktop::Element& element);
  std::optional<desktop::TextRange> visibleRangeOf(const desktop::Element& element, const desktop::Rect& visibleArea);

  std::map<std::string, std::unique_ptr<Node>> nodes_;  // By object path.
  std::map<int, Application> applications_;             // By process identifier.
  int nextNode_ = 1;
  std::optional<int> frontPid_;
  std::optional<double> secondsSinceInput_;
  desktop::SessionState sessionState_;
  bool trusted_ = true;
  bool grantsTrust_ = true;
  int trustRequests_ = 0;
  std::vector<std::weak_ptr<Channel>> channels_;
  std::shared_ptr<std::atomic<int>> brokenAnswers_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace tessaryn::testing
