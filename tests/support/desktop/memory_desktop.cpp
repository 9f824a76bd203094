#include "support/desktop/memory_desktop.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <stdexcept>

#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/platform/desktop/linux/workspace/bundle_identifier.hpp"

namespace tessaryn::testing {

using desktop::Element;

struct MemoryDesktop::Node {
  MemoryElement element;
  Element self;
  std::optional<Element> parent;
  std::vector<Element> children;
  int pid = 0;
  int inspections = 0;
  int childReads = 0;
  int textReads = 0;
  std::optional<desktop::Rect> visibleAreaAsked;
};

struct MemoryDesktop::Application {
  Element root;
  std::optional<std::string> bundleIdentifier;
  std::string name;
  std::optional<Element> focusedWindow{};
  std::optional<Element> focusedElement{};
  std::optional<ActivityApplicationEntry> entry{};
  desktop::ToolkitFacts toolkit{.mayMarkNothingShowing = true, .mayListChildrenBackward = true};
};

// The notifications posted for one observer, handed across threads.
class MemoryDesktop::Channel final : public desktop::Observer {
 public:
  Channel(int pid, std::vector<desktop::NotificationKind> kinds, std::optional<Element> subject,
          std::shared_ptr<std::atomic<int>> brokenAnswers)
      : pid_(pid), kinds_(std::move(kinds)), subject_(std::move(subject)), brokenAnswers_(std::move(brokenAnswers)) {}

  void breakOff() {
    {
      std::lock_guard lock(mutex_);
      broken_ = true;
    }
    arrived_.notify_all();
  }

  void deliver(int pid, const desktop::Notification& notification) {
    if (pid != pid_ || std::ranges::find(kinds_, notification.kind) == kinds_.end()) return;
    const bool aboutAnElement = notification.kind != desktop::NotificationKind::windowChanged;
    if (aboutAnElement && subject_ && notification.element != *subject_) return;
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(notification);
    }
    arrived_.notify_all();
  }

  std::optional<desktop::Notification> next(Deadline deadline, const std::stop_token& stop) override {
    // The wake-up takes the mutex before it notifies, so a stop that comes between the waiter's test
    // and its sleep is not lost; it is registered before the mutex is taken, since it may run at once.
    std::stop_callback wake(stop, [this] {
      {
        std::lock_guard held(mutex_);
      }
      arrived_.notify_all();
    });
    std::unique_lock lock(mutex_);
    arrived_.wait_until(lock, deadline.timePoint(),
                        [&] { return broken_ || !pending_.empty() || stop.stop_requested(); });
    if (broken_) {
      ++*brokenAnswers_;
      return std::nullopt;
    }
    if (pending_.empty() || stop.stop_requested()) return std::nullopt;
    auto notification = pending_.front();
    pending_.pop_front();
    return notification;
  }

 private:
  int pid_;
  std::vector<desktop::NotificationKind> kinds_;
  std::optional<Element> subject_;
  std::mutex mutex_;
  std::condition_variable_any arrived_;
  std::deque<desktop::Notification> pending_;
  bool broken_ = false;
  std::shared_ptr<std::atomic<int>> brokenAnswers_;
};

namespace {

int utf16Size(const std::string& text) { return static_cast<int>(utf16Length(text)); }

}  // namespace

MemoryDesktop::MemoryDesktop() = default;
MemoryDesktop::~MemoryDesktop() = default;

Element MemoryDesktop::addApplication(int pid, std::optional<std::string> bundleIdentifier, std::string name) {
  const Element root{":memory." + std::to_string(pid), "/application/" + std::to_string(pid)};
  auto node = std::make_unique<Node>();
  node->element.role = desktop::Role::application;
  node->element.title = name;
  node->self = root;
  node->pid = pid;
  nodes_[root.path] = std::move(node);
  applications_[pid] =
      Application{.root = root, .bundleIdentifier = std::move(bundleIdentifier), .name = std::move(name)};
  return root;
}

void MemoryDesktop::setApplicationEntry(int pid, ActivityApplicationEntry entry) {
  applications_.at(pid).entry = std::move(entry);
}

void MemoryDesktop::setToolkitFacts(int pid, desktop::ToolkitFacts facts) { applications_.at(pid).toolkit = facts; }

Element MemoryDesktop::add(const Element& parent, MemoryElement element) {
  Node* above = find(parent);
  if (above == nullptr) throw std::invalid_argument("The parent is not part of the memory desktop.");
  const Element child{parent.busName, "/node/" + std::to_string(nextNode_++)};
  auto node = std::make_unique<Node>();
  node->element = std::move(element);
  node->self = child;
  node->parent = parent;
  node->pid = above->pid;
  above->children.push_back(child);
  nodes_[child.path] = std::move(node);
  return child;
}

MemoryElement& MemoryDesktop::element(const Element& element) {
  Node* node = find(element);
  if (node == nullptr) throw std::invalid_argument("The element is not part of the memory desktop.");
  return node->element;
}

void MemoryDesktop::remove(const Element& element) {
  Node* node = find(element);
  if (node == nullptr) return;
  if (node->parent) {
    if (Node* above = find(*node->parent)) std::erase(above->children, element);
  }
  const auto children = node->children;
  nodes_.erase(element.path);
  for (const auto& child : children) remove(child);
}

MemoryDesktop::Node* MemoryDesktop::find(const Element& element) {
  const auto found = nodes_.find(element.path);
  return found == nodes_.end() || found->second->self.busName != element.busName ? nullptr : found->second.get();
}

const MemoryDesktop::Node* MemoryDesktop::find(const Element& element) const {
  const auto found = nodes_.find(element.path);
  return found == nodes_.end() || found->second->self.busName != element.busName ? nullptr : found->second.get();
}

MemoryDesktop::Application* MemoryDesktop::applicationOf(const Element& element) {
  const Node* node = find(element);
  if (node == nullptr) return nullptr;
  const auto found = applications_.find(node->pid);
  return found == applications_.end() ? nullptr : &found->second;
}

void MemoryDesktop::setFrontApplication(std::optional<int> pid) { frontPid_ = pid; }

void MemoryDesktop::setFocusedWindow(const Element& application, std::optional<Element> window) {
  if (Application* app = applicationOf(application)) app->focusedWindow = std::move(window);
}

void MemoryDesktop::setFocusedElement(const Element& application, std::optional<Element> element) {
  if (Application* app = applicationOf(application)) app->focusedElement = std::move(element);
}

void MemoryDesktop::post(const desktop::Notification& notification) {
  const Node* node = find(notification.element);
  if (node == nullptr) return;
  std::erase_if(channels_, [](const std::weak_ptr<Channel>& channel) { return channel.expired(); });
  for (const auto& weak : channels_) {
    if (auto channel = weak.lock()) channel->deliver(node->pid, notification);
  }
}

void MemoryDesktop::breakObservers() {
  for (const auto& weak : channels_) {
    if (auto channel = weak.lock()) channel->breakOff();
  }
}

int MemoryDesktop::inspections(const Element& element) const {
  const Node* node = find(element);
  return node == nullptr ? 0 : node->inspections;
}

int MemoryDesktop::childReads(const Element& element) const {
  const Node* node = find(element);
  return node == nullptr ? 0 : node->childReads;
}

std::optional<desktop::Rect> MemoryDesktop::visibleAreaAsked(const Element& element) const {
  const Node* node = find(element);
  return node == nullptr ? std::nullopt : node->visibleAreaAsked;
}

int MemoryDesktop::textReads(const Element& element) const {
  const Node* node = find(element);
  return node == nullptr ? 0 : node->textReads;
}

std::optional<desktop::FrontApplication> MemoryDesktop::frontApplication() {
  if (!frontPid_) return std::nullopt;
  const auto found = applications_.find(*frontPid_);
  if (found == applications_.end()) return std::nullopt;
  // As on the real desktop, browsers come under the identifiers the browser rules know.
  const auto& identifier = found->second.bundleIdentifier;
  return desktop::FrontApplication{identifier ? desktop::workspace::bundleIdentifierFor(*identifier) : std::nullopt,
                                   found->second.name, *frontPid_, found->second.entry};
}

desktop::ToolkitFacts MemoryDesktop::toolkitFacts(const Element& application) {
  const Application* app = applicationOf(application);
  return app == nullptr ? desktop::ToolkitFacts{} : app->toolkit;
}

bool MemoryDesktop::requestTrust() {
  ++trustRequests_;
  if (grantsTrust_) trusted_ = true;
  return trusted_;
}

std::optional<Element> MemoryDesktop::application(int pid) {
  const auto found = applications_.find(pid);
  if (found == applications_.end()) return std::nullopt;
  return found->second.root;
}

std::optional<Element> MemoryDesktop::focusedWindow(const Element& application) {
  Application* app = applicationOf(application);
  if (app == nullptr || !app->focusedWindow || find(*app->focusedWindow) == nullptr) return std::nullopt;
  return app->focusedWindow;
}

std::optional<Element> MemoryDesktop::mainWindow(const Element& application) {
  if (auto focused = focusedWindow(application)) return focused;
  const Node* root = find(application);
  if (root == nullptr) return std::nullopt;
  for (const auto& child : root->children) {
    const Node* window = find(child);
    if (window != nullptr && window->element.role == desktop::Role::window && !window->element.hidden) return child;
  }
  return std::nullopt;
}

std::optional<Element> MemoryDesktop::focusedElement(const Element& application) {
  Application* app = applicationOf(application);
  if (app == nullptr || !app->focusedElement || find(*app->focusedElement) == nullptr) return std::nullopt;
  return app->focusedElement;
}

std::optional<Element> MemoryDesktop::parent(const Element& element) {
  const Node* node = find(element);
  if (node == nullptr) return std::nullopt;
  return node->parent;
}

desktop::ElementInfo MemoryDesktop::inspect(const Element& element) {
  Node* node = find(element);
  if (node == nullptr) return {};
  ++node->inspections;
  const MemoryElement& built = node->element;
  if (built.unreadable) return {};
  return desktop::ElementInfo{.role = built.role,
                              .subrole = built.subrole,
                              .hidden = built.hidden,
                              .editable = built.editable,
                              .focused = built.focused,
                              .protectedContent = built.protectedContent,
                              .valueSettable = built.valueSettable,
                              .frame = built.frame,
                              .visibilityUnverified = built.visibilityUnverified,
                              .labelUnread = built.labelUnread};
}

std::vector<desktop::ElementInfo> MemoryDesktop::inspect(std::span<const Element> elements) {
  std::vector<desktop::ElementInfo> infos;
  for (const auto& element : elements) infos.push_back(inspect(element));
  return infos;
}

std::optional<std::string> MemoryDesktop::string(const Element& element, desktop::StringAttribute attribute) {
  Node* node = find(element);
  if (node == nullptr) return std::nullopt;
  switch (attribute) {
    case desktop::StringAttribute::title:
      return node->element.title;
    case desktop::StringAttribute::value:
      ++node->textReads;
      return node->element.value;
    case desktop::StringAttribute::description:
      return node->element.description;
    case desktop::StringAttribute::url:
      return node->element.url;
  }
  return std::nullopt;
}

std::vector<std::optional<std::string>> MemoryDesktop::strings(std::span<const Element> elements,
                                                               desktop::StringAttribute attribute) {
  std::vector<std::optional<std::string>> values;
  for (const auto& element : elements) values.push_back(string(element, attribute));
  return values;
}

std::optional<std::vector<Element>> MemoryDesktop::children(const Element& element, int offset, int limit) {
  Node* node = find(element);
  if (node == nullptr || node->element.childrenUnreadable) return std::nullopt;
  ++node->childReads;
  std::vector<Element> page;
  for (int index = std::max(offset, 0); index < static_cast<int>(node->children.size()) && index - offset < limit;
       ++index) {
    page.push_back(node->children[static_cast<std::size_t>(index)]);
  }
  return page;
}

std::vector<std::optional<std::vector<Element>>> MemoryDesktop::children(std::span<const Element> elements, int offset,
                                                                         int limit) {
  std::vector<std::optional<std::vector<Element>>> pages;
  for (const auto& element : elements) pages.push_back(children(element, offset, limit));
  return pages;
}

std::optional<std::vector<Element>> MemoryDesktop::visibleChildren(const Element& element,
                                                                   const desktop::Rect& visibleArea) {
  Node* node = find(element);
  if (node == nullptr) return std::nullopt;
  node->visibleAreaAsked = visibleArea;
  if (node->element.childrenUnreadable || node->element.visibleChildren.empty()) return std::nullopt;
  ++node->childReads;
  return node->element.visibleChildren;
}

bool MemoryDesktop::passesOverText(const Element& element) {
  Node* node = find(element);
  if (node == nullptr) return false;
  const bool passes = node->element.passesOverText;
  if (node->element.passesOverTextLate) node->element.passesOverText = true;
  return passes;
}

std::optional<desktop::TextRange> MemoryDesktop::visibleRangeOf(const Element& element,
                                                                const desktop::Rect& visibleArea) {
  const Node* node = find(element);
  if (node == nullptr) return std::nullopt;
  if (node->element.visibleRange) return node->element.visibleRange;
  const int length = utf16Size(node->element.value);
  if (length == 0 || !node->element.frame || !visibleArea.contains(*node->element.frame)) return std::nullopt;
  return desktop::TextRange{0, length};
}

std::vector<std::optional<desktop::VisibleText>> MemoryDesktop::visibleTexts(
    std::span<const Element> elements, std::span<const desktop::Rect> visibleAreas,
    std::span<const std::optional<desktop::Rect>>, std::int64_t maximumFetched) {
  std::vector<std::optional<desktop::VisibleText>> visible;
  std::int64_t left = maximumFetched;
  for (std::size_t index = 0; index < elements.size() && index < visibleAreas.size(); ++index) {
    const auto range = visibleRangeOf(elements[index], visibleAreas[index]);
    // The units of a range stand in for the code points that a desktop would count.
    if (range && range->end() > left) {
      visible.push_back(desktop::VisibleText{.range = *range, .text = std::nullopt, .leftUnread = true});
    } else if (range) {
      left -= range->end();
      visible.push_back(desktop::VisibleText{*range, stringForRange(elements[index], *range)});
    } else {
      visible.emplace_back();
    }
  }
  visible.resize(elements.size());
  return visible;
}

std::optional<std::string> MemoryDesktop::stringForRange(const Element& element, desktop::TextRange range) {
  Node* node = find(element);
  if (node == nullptr || range.location < 0 || range.length < 0) return std::nullopt;
  ++node->textReads;
  const std::string& text = node->element.value;
  const auto begin = byteOffsetFromUtf16(text, static_cast<std::size_t>(range.location));
  const auto end = byteOffsetFromUtf16(text, static_cast<std::size_t>(range.end()));
  if (!begin || !end) return std::nullopt;
  return text.substr(*begin, *end - *begin);
}

std::optional<desktop::TextRange> MemoryDesktop::rangeForPosition(const Element& element, desktop::Point point) {
  const Node* node = find(element);
  if (node == nullptr || !node->element.rangeAtPoint) return std::nullopt;
  return node->element.rangeAtPoint(point);
}

std::optional<desktop::Rect> MemoryDesktop::boundsForRange(const Element& element, desktop::TextRange range) {
  const Node* node = find(element);
  if (node == nullptr || !node->element.boundsOfRange) return std::nullopt;
  return node->element.boundsOfRange(range);
}

std::unique_ptr<desktop::Observer> MemoryDesktop::observe(const Element& application,
                                                          std::span<const desktop::NotificationKind> kinds,
                                                          const std::optional<Element>& subject) {
  const Node* root = find(application);
  auto channel = std::make_shared<Channel>(root == nullptr ? -1 : root->pid,
                                           std::vector<desktop::NotificationKind>(kinds.begin(), kinds.end()), subject,
                                           brokenAnswers_);
  channels_.push_back(channel);
  // The observer the caller owns shares the channel that `post` fills.
  struct Handle final : desktop::Observer {
    explicit Handle(std::shared_ptr<Channel> held) : channel(std::move(held)) {}
    std::optional<desktop::Notification> next(Deadline deadline, const std::stop_token& stop) override {
      return channel->next(deadline, stop);
    }
    std::shared_ptr<Channel> channel;
  };
  return std::make_unique<Handle>(std::move(channel));
}

}  // namespace tessaryn::testing
