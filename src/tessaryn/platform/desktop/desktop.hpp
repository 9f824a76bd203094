#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/call_limit.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/element_info.hpp"
#include "tessaryn/platform/desktop/front_application.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/notification.hpp"
#include "tessaryn/platform/desktop/observer.hpp"
#include "tessaryn/platform/desktop/session_state.hpp"
#include "tessaryn/platform/desktop/string_attribute.hpp"
#include "tessaryn/platform/desktop/text_range.hpp"
#include "tessaryn/platform/desktop/toolkit_facts.hpp"

namespace tessaryn::desktop {

/// The desktop as the recorder sees it: which application is in front, whether the user is there,
/// and the accessibility trees of the applications.
///
/// Nothing here throws for what an application answers: an answer that fails, is late or makes no
/// sense reads as absent (an empty optional, an empty list, the role `none`). Each call waits at most
/// the implementation's time limit; a call that takes a list of elements sends all of its questions
/// at once and waits that long for all of them together. Text offsets and lengths are UTF-16 code
/// units; rectangles are screen points with the origin at the top left. Strings are valid UTF-8.
///
/// One thread at a time may use a desktop; observers may be used from other threads.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // The workspace.

  /// The application that owns the window in front; absent when no window is in front.
  virtual std::optional<FrontApplication> frontApplication() = 0;
  /// Seconds since the user last pressed a key or moved the pointer; absent when unknown.
  virtual std::optional<double> secondsSinceInput() = 0;
  virtual SessionState sessionState() = 0;
  /// Whether this process may read other applications' windows.
  virtual bool isTrusted() = 0;
  /// Asks for the right to read other applications; answers whether it is now granted.
  virtual bool requestTrust() = 0;

  // Applications and windows.

  /// The root element of the application with this process identifier.
  virtual std::optional<Element> application(int pid) = 0;
  /// The application's window that has the keyboard focus ("AXFocusedWindow").
  virtual std::optional<Element> focusedWindow(const Element& application) = 0;
  /// The application's main window: the focused one, else its first window on screen ("AXMainWindow").
  virtual std::optional<Element> mainWindow(const Element& application) = 0;
  /// The element with the keyboard focus, looked for in the focused window only ("AXFocusedUIElement").
  virtual std::optional<Element> focusedElement(const Element& application) = 0;
  /// What the toolkit of the application means by its answers (see `ToolkitFacts`). Answered from
  /// what the desktop already knows, without a question that waits.
  virtual ToolkitFacts toolkitFacts(const Element& application) = 0;

  // Elements.

  /// The nearest ancestor that means something ("AXParent"): unnamed wrapper groups, which deep
  /// trees are full of, are passed over. Absent above the application.
  virtual std::optional<Element> parent(const Element& element) = 0;
  /// Role, states and frame in one question.
  virtual ElementInfo inspect(const Element& element) = 0;
  /// The same for many elements under one time limit, in the order given.
  virtual std::vector<ElementInfo> inspect(std::span<const Element> elements) = 0;
  /// One text attribute. A value leaves out the U+FFFC that stands for each child embedded in it.
  virtual std::optional<std::string> string(const Element& element, StringAttribute attribute) = 0;
  /// The same attribute of many elements under one time limit, in the order given.
  virtual std::vector<std::optional<std::string>> strings(std::span<const Element> elements,
                                                          StringAttribute attribute) = 0;
  /// Up to `limit` children from `offset` on, in the tree's order; absent when they cannot be read.
  /// A piece of text that a node holds between its children comes as a text run in its place, and
  /// every piece of text comes once.
  virtual std::optional<std::vector<Element>> children(const Element& element, int offset, int limit) = 0;
  /// The same page of the children of many elements under one time limit, in the order given.
  virtual std::vector<std::optional<std::vector<Element>>> children(std::span<const Element> elements, int offset,
                                                                    int limit) = 0;
  /// The children that the application itself places in view of `visibleArea`, in the tree's order
  /// ("AXVisibleChildren"); absent, or empty, when it does not tell which of them show, and then
  /// every child must be looked at.
  virtual std::optional<std::vector<Element>> visibleChildren(const Element& element, const Rect& visibleArea) = 0;
  /// Whether the element, when its children were last read, showed something that a read of its
  /// children passes over: text of its own that neither its children nor text runs carry, or a child
  /// that another application serves. A read never follows a reference into another application, so
  /// such a child is left out of the children given, and what it shows is not read.
  virtual bool passesOverText(const Element& element) = 0;

  // Text, in UTF-16 code units.

  /// The part of the text of each element that lies inside its own area ("AXVisibleCharacterRange"),
  /// with the text of that range, for many elements under one time limit, in the order given. The
  /// part is the span between the characters at the corners of what shows, since a text area
  /// scrolls its text inside its frame; all of it for a text run that lies wholly inside. Absent
  /// where the element has no text or no part of it is visible. `frames` holds, at the same index, where an element
  /// lies when `inspect` has just said so, which is then not asked again; an empty span knows none. The texts fetched
  /// hold at most `maximumFetched` code points together, each counted from its start to the end of its visible part; a
  /// text that would pass it is `leftUnread`, and so is every text longer than the desktop reads at once. A text that
  /// a question went unanswered about is `unreadable`, never absent: absent says that the element shows no text.
  virtual std::vector<std::optional<VisibleText>> visibleTexts(std::span<const Element> elements,
                                                               std::span<const Rect> visibleAreas,
                                                               std::span<const std::optional<Rect>> frames,
                                                               std::int64_t maximumFetched) = 0;
  /// The text of a range ("AXStringForRange"); absent when the range does not lie within the text.
  virtual std::optional<std::string> stringForRange(const Element& element, TextRange range) = 0;
  /// The character under a point ("AXRangeForPosition").
  virtual std::optional<TextRange> rangeForPosition(const Element& element, Point point) = 0;
  /// Where a range of the text lies on screen ("AXBoundsForRange").
  virtual std::optional<Rect> boundsForRange(const Element& element, TextRange range) = 0;

  // Limits.

  /// Bounds every call from now on by `limit` as well as by its own time limit, or by its own alone
  /// when nothing is given; answers the limit that was in force. A desktop whose calls cannot wait
  /// has nothing to bound.
  virtual std::optional<CallLimit> limitCalls(const std::optional<CallLimit>& limit) {
    static_cast<void>(limit);
    return std::nullopt;
  }

  // Between calls.

  /// A descriptor that is readable while something that no call asked for has come in from the
  /// desktop, the same for the life of the desktop; -1 for a desktop that takes in nothing unasked.
  /// Whoever waits between calls waits on it beside its own, without a timer, and lets what came go
  /// each time it is readable (`dropUnasked`): another program may send the desktop's connections
  /// messages at any time, and what piled up would stand ahead of the answers to the next calls.
  virtual int unaskedArrivals() const { return -1; }
  /// Reads what came in unasked and lets go of it, without waiting and no more than a bounded amount
  /// at once; what is left keeps the descriptor readable.
  virtual void dropUnasked() {}

  // Notifications.

  /// Starts receiving an application's notifications of the given kinds. With a `subject`, the
  /// notifications of an element's own title, value or focus are received for that element alone; a
  /// window becoming active is received whatever the window. What is not asked for costs nothing:
  /// the desktop does not send it. Throws `TessarynError` when the desktop offers no notifications
  /// at all.
  virtual std::unique_ptr<Observer> observe(const Element& application, std::span<const NotificationKind> kinds,
                                            const std::optional<Element>& subject) = 0;
};

/// Bounds the calls to a desktop for the life of the object, then restores the limit before it.
class ScopedCallLimit {
 public:
  ScopedCallLimit(Desktop& desktop, const CallLimit& limit) : desktop_(desktop), previous_(desktop.limitCalls(limit)) {}
  ~ScopedCallLimit() { desktop_.limitCalls(previous_); }
  ScopedCallLimit(const ScopedCallLimit&) = delete;
  ScopedCallLimit& operator=(const ScopedCallLimit&) = delete;

 private:
  Desktop& desktop_;
  std::optional<CallLimit> previous_;
};

}  // namespace tessaryn::desktop
