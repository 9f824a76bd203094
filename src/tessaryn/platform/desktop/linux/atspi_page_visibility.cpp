#include "tessaryn/platform/desktop/linux/atspi_page_visibility.hpp"

#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The ends of a text are looked at this far inside its part in view, so that they fall on its
// first and last characters.
constexpr double endInset = 2;
// Nodes looked through on the way up from a node to its document, or to an ancestor.
constexpr int maximumAncestors = 256;

}  // namespace

bool PageVisibility::showsByStates(const Element& element, const StateSet& states, Deadline limit) {
  if (has(states, ATSPI_STATE_SHOWING)) return true;
  return has(states, ATSPI_STATE_VISIBLE) && memory_.isInDrawing(element.container()) &&
         memory_.isGecko(element.busName, limit);
}

void PageVisibility::noteLook(const Element& element, const NodeFacts& facts) {
  if (isDrawing(facts) && memory_.isPageNode(element, facts.role)) memory_.rememberDrawing(element);
}

void PageVisibility::noteFrame(const Element& element, const std::optional<Rect>& frame) {
  if (!frame || !memory_.isPageNode(element, std::nullopt)) return;
  if (pageFrames_.size() >= maximumRememberedNodes) pageFrames_.clear();
  pageFrames_.insert_or_assign(element, *frame);
}

std::optional<Rect> PageVisibility::holderFrameOf(const Element& text, Deadline limit) {
  std::optional<Element> holder;
  if (text.isTextRun()) {
    holder = text.container();
  } else if (memory_.rememberedRole(text) == static_cast<std::uint32_t>(ATSPI_ROLE_STATIC) &&
             !memory_.isGecko(text.busName, limit)) {
    // Gecko's static nodes are elements of their own; its text runs are never children.
    holder = memory_.listedBy(text);
  }
  if (!holder) return std::nullopt;
  const auto frame = pageFrames_.find(*holder);
  if (frame == pageFrames_.end()) return std::nullopt;
  return frame->second;
}

std::optional<Rect> PageVisibility::holderPart(const Element& text, const Rect& area, Deadline limit) {
  const auto holder = holderFrameOf(text, limit);
  if (!holder) return area;
  return intersection(area, *holder);
}

bool PageVisibility::isPageText(const Element& element) const {
  if (!memory_.isPageNode(element.container(), std::nullopt)) return false;
  return element.isTextRun() || memory_.rememberedRole(element) == static_cast<std::uint32_t>(ATSPI_ROLE_STATIC);
}

void PageVisibility::hideUnshownText(const Element& element, const std::optional<std::array<std::int32_t, 4>>& extents,
                                     ElementInfo& info, Deadline limit) {
  if (info.hidden) return;
  const bool placedWithoutArea = hasNoArea(extents) && !isPlaceholderRange(extents) && !isPlaceholderExtents(extents);
  const bool outsideHolder = info.frame && !isLegible(holderPart(element, *info.frame, limit));
  if ((placedWithoutArea && isPageText(element)) || outsideHolder) info.hidden = true;
}

std::optional<Element> PageVisibility::documentOf(const Element& element) const {
  std::optional<Element> current = element;
  for (int step = 0; current && step < maximumAncestors; ++step) {
    if (const auto role = memory_.rememberedRole(*current); role && isDocumentRole(*role)) return current;
    current = memory_.listedBy(*current);
  }
  return std::nullopt;
}

bool PageVisibility::isAncestor(const Element& above, const Element& below) const {
  std::optional<Element> current = below;
  for (int step = 0; current && step < maximumAncestors; ++step) {
    if (*current == above) return true;
    current = memory_.listedBy(*current);
  }
  return false;
}

// Whether the element drawn at an end of a text is another than the text's: a point where nothing
// is drawn, the text's own element, one inside it (a link in a paragraph) and one around it (a
// drawing around its text, a document around text of its own) leave the text in view.
bool PageVisibility::mayBeDrawnOver(const Element& text, const std::optional<Element>& answer) const {
  if (!answer) return false;
  const Element holder = holderOf(text);
  return !isAncestor(*answer, holder) && !isAncestor(holder, *answer);
}

void PageVisibility::hideCovered(std::span<const Element> elements, std::vector<ElementInfo>& infos, Deadline limit) {
  struct Ends {
    std::size_t index;
    std::size_t first;
    std::size_t last;
  };
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return;
  bus::CallBatch batch(*bus);
  std::vector<Ends> asked;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    partlyCovered_.erase(element);
    const auto& info = infos[index];
    if (info.hidden || !info.frame || !isPageText(element) || !memory_.isGecko(element.busName, limit)) continue;
    const auto part = holderPart(element, *info.frame, limit);
    const auto document = documentOf(holderOf(element));
    if (!part || !isLegible(part) || !document) continue;
    const Point first{part->x + endInset, part->y + endInset};
    const Point last{part->maxX() - endInset, part->maxY() - endInset};
    asked.push_back(
        {index, callAccessibleAtPoint(batch, *document, first), callAccessibleAtPoint(batch, *document, last)});
  }
  if (asked.empty()) return;
  batch.wait(limit);
  if (partlyCovered_.size() + asked.size() > maximumRememberedNodes) partlyCovered_.clear();
  for (const auto& ends : asked) {
    const Element& element = elements[ends.index];
    const bool firstCovered = mayBeDrawnOver(element, elementOf(batch.reply(ends.first).readReference()));
    const bool lastCovered = mayBeDrawnOver(element, elementOf(batch.reply(ends.last).readReference()));
    if (firstCovered && lastCovered) {
      infos[ends.index].hidden = true;
    } else if (firstCovered || lastCovered) {
      partlyCovered_.insert(element);
    }
  }
}

}  // namespace tessaryn::desktop::atspi
