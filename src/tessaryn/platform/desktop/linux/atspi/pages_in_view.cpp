// A document viewer's document holds a child for each page, and lays out a page's text only when
// something asks about it: evince takes a moment for each page, and seconds of its processor's
// time for a long document looked at whole, while it answers every question late. Its Document
// interface names the page it calls current, the one at the top of the view (from 1). The pages
// in view are that page and those beside it that say SHOWING, in one run: the pages around the
// current one are asked their role and their states alone, a few on each side, then more while
// the pages at the ends of those asked still show. No page out of view is asked anything else,
// and the pages found are remembered as pages, so that a look at them asks no role again.

#include "tessaryn/platform/desktop/linux/atspi/pages_in_view.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/children_in_view_limit.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The pages asked about on each side of the current page at first; each time the pages at the
// ends still show, twice as many more are asked about on that side.
constexpr std::int64_t firstReach = 2;

struct DocumentShape {
  std::int64_t currentIndex = 0;  ///< The current page's index among the document's children.
  std::int64_t pages = 0;         ///< The document's children.
};

class PageSearch {
 public:
  PageSearch(Connections& connections, NodeMemory& memory, bus::Connection& bus, Element document, Deadline limit)
      : connections_(connections), memory_(memory), bus_(bus), document_(std::move(document)), limit_(limit) {}

  std::optional<std::vector<Element>> pagesInView() {
    const auto shape = readShape();
    if (!shape) return std::nullopt;
    low_ = std::max<std::int64_t>(0, shape->currentIndex - firstReach);
    high_ = std::min(shape->pages - 1, shape->currentIndex + firstReach);
    if (!lookAt(indexesBetween(low_, high_))) return std::nullopt;
    for (std::int64_t reach = 2 * firstReach; showsAtAnEnd(shape->pages); reach *= 2) {
      if (!widen(reach, shape->pages)) return std::nullopt;
    }
    return shownPages();
  }

 private:
  // The current page and the number of children; nothing when the document names no current page
  // among its children.
  std::optional<DocumentShape> readShape() {
    bus::CallBatch batch(bus_);
    const auto current = callProperty(batch, document_, documentInterface, "CurrentPageNumber");
    const auto count = callProperty(batch, document_, accessibleInterface, "ChildCount");
    batch.wait(limit_);
    const auto number = batch.reply(current).readVariantInt32();
    const auto children = batch.reply(count).readVariantInt32();
    if (!number || !children || *number < 1 || *number > *children) return std::nullopt;
    return DocumentShape{*number - 1, *children};
  }

  static std::vector<std::int64_t> indexesBetween(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> indexes;
    for (std::int64_t index = first; index <= last; ++index) indexes.push_back(index);
    return indexes;
  }

  // Whether a page at either end of those asked shows, with more pages beyond it.
  bool showsAtAnEnd(std::int64_t pages) const {
    return (low_ > 0 && shows_.at(low_)) || (high_ < pages - 1 && shows_.at(high_));
  }

  // Asks about `reach` more pages beyond each end that shows; false when a search that finds more
  // than a screen could show gives up, or a page cannot be told.
  bool widen(std::int64_t reach, std::int64_t pages) {
    std::vector<std::int64_t> indexes;
    std::int64_t low = low_;
    std::int64_t high = high_;
    if (low_ > 0 && shows_.at(low_)) low = std::max<std::int64_t>(0, low_ - reach);
    if (high_ < pages - 1 && shows_.at(high_)) high = std::min(pages - 1, high_ + reach);
    if (high - low + 1 > maximumChildrenInView) return false;
    for (std::int64_t index = low; index < low_; ++index) indexes.push_back(index);
    for (std::int64_t index = high_ + 1; index <= high; ++index) indexes.push_back(index);
    low_ = low;
    high_ = high;
    return lookAt(indexes);
  }

  // Asks the pages at `indexes` for their role and states, one batch to name them and one to ask;
  // false when one of them is not named, is not a page or gives no states.
  bool lookAt(const std::vector<std::int64_t>& indexes) {
    const auto named = askChildrenAt(connections_, document_, indexes, limit_);
    if (!named) return false;
    bus::CallBatch batch(bus_);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    calls.reserve(named->size());
    for (const auto& page : *named) calls.emplace_back(callRole(batch, page), callStates(batch, page));
    batch.wait(limit_);
    for (std::size_t at = 0; at < named->size(); ++at) {
      const auto role = batch.reply(calls[at].first).readUint32();
      const auto words = batch.reply(calls[at].second).readUint32Array();
      if (!role || *role != ATSPI_ROLE_PAGE || !words || words->size() < 2) return false;
      memory_.rememberRole((*named)[at], *role);
      shows_.insert_or_assign(indexes[at], has(stateSetOf(*words), ATSPI_STATE_SHOWING));
      pages_.insert_or_assign(indexes[at], (*named)[at]);
    }
    return true;
  }

  // The pages asked about that show, in their order; nothing when none does.
  std::optional<std::vector<Element>> shownPages() const {
    std::vector<Element> shown;
    for (const auto& [index, page] : pages_) {
      if (shows_.at(index)) shown.push_back(page);
    }
    if (shown.empty()) return std::nullopt;
    return shown;
  }

  Connections& connections_;
  NodeMemory& memory_;
  bus::Connection& bus_;
  Element document_;
  Deadline limit_;
  std::int64_t low_ = 0;
  std::int64_t high_ = -1;
  // By index, each page asked about and whether it shows.
  std::map<std::int64_t, Element> pages_;
  std::map<std::int64_t, bool> shows_;
};

}  // namespace

std::optional<std::vector<Element>> PagesInView::of(const Element& document) {
  if (document.isTextRun() || memory_.rememberedRole(document) != ATSPI_ROLE_DOCUMENT_FRAME) return std::nullopt;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  return PageSearch(connections_, memory_, *bus, document, connections_.deadline()).pagesInView();
}

}  // namespace tessaryn::desktop::atspi
