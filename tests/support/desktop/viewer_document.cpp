#include "support/desktop/viewer_document.hpp"

#include <atspi/atspi-constants.h>

#include <array>
#include <cstdint>

#include "support/text_pdf.hpp"

namespace tessaryn::testing {

namespace {

enum Node { application, window, scrollPane, document, firstPage };

// The view of the document, a scroll pane and the document in it, lies below the viewer's bar; pages of 600 points
// stand 20 apart, and the current page's top lies 300 points above the view.
constexpr std::array<std::int32_t, 4> windowFrame{0, 0, 1000, 800};
constexpr std::array<std::int32_t, 4> view{0, 40, 1000, 760};
constexpr std::int32_t pageHeight = 600;
constexpr std::int32_t pagePitch = 620;
constexpr std::int32_t currentPageAbove = 300;
constexpr std::int32_t lineHeight = 20;
constexpr std::int32_t margin = 30;

std::string pageText(int page) {
  std::string text;
  for (int line = 1; line <= ViewerDocument::linesPerPage; ++line) text += textPdfLine(page, line) + "\n";
  return text;
}

bool liesInView(std::int32_t top, std::int32_t height) { return top + height > view[1] && top < view[1] + view[3]; }

}  // namespace

ViewerDocument::ViewerDocument(int pages, int current, double layoutSeconds, double zoom)
    : pages_(pages), current_(current) {
  const auto zoomed = [zoom](std::int32_t points) { return static_cast<std::int32_t>(points * zoom); };
  nodes_.resize(firstPage);
  nodes_[application] = {.role = ATSPI_ROLE_APPLICATION, .children = {window}};
  nodes_[window] = {
      .role = ATSPI_ROLE_FRAME, .name = "pages.pdf", .active = true, .extents = windowFrame, .children = {scrollPane}};
  nodes_[scrollPane] = {.role = ATSPI_ROLE_SCROLL_PANE, .extents = view, .children = {document}};
  nodes_[document] = {.role = ATSPI_ROLE_DOCUMENT_FRAME,
                      .name = "Document View",
                      .extents = view,
                      .states = {ATSPI_STATE_FOCUSABLE},
                      .currentPage = current};
  const std::int32_t firstTop = view[1] - zoomed(currentPageAbove) - (current - 1) * zoomed(pagePitch);
  for (int page = 1; page <= pages; ++page) {
    const std::int32_t top = firstTop + (page - 1) * zoomed(pagePitch);
    nodes_[document].children.push_back(static_cast<int>(nodes_.size()));
    nodes_.push_back({.role = ATSPI_ROLE_PAGE,
                      .text = pageText(page),
                      .extents = {100, top, zoomed(800), zoomed(pageHeight)},
                      .showing = liesInView(top, zoomed(pageHeight)),
                      .lineHeight = zoomed(lineHeight),
                      .padding = zoomed(margin),
                      .states = {ATSPI_STATE_FOCUSABLE},
                      .layoutSeconds = layoutSeconds});
  }
  nodes_[static_cast<std::size_t>(pageNode(current))].states.push_back(ATSPI_STATE_FOCUSED);
  for (int page = 1; page <= pages; ++page) {
    auto& held = nodes_[static_cast<std::size_t>(pageNode(page))];
    held.children.push_back(static_cast<int>(nodes_.size()));
    const auto [left, top, width, height] = held.extents;
    nodes_.push_back({.role = ATSPI_ROLE_LINK,
                      .extents = {left + zoomed(margin), top + zoomed(margin), zoomed(200), zoomed(lineHeight)},
                      .showing = liesInView(top + zoomed(margin), zoomed(lineHeight))});
  }
}

int ViewerDocument::pageNode(int page) const { return firstPage + page - 1; }

int ViewerDocument::documentNode() { return document; }

}  // namespace tessaryn::testing
