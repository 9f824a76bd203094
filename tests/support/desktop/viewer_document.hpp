#pragma once

#include <string>
#include <vector>

#include "support/desktop/bus_page_application.hpp"

namespace tessaryn::testing {

/// The window of a document viewer, as evince gives it, showing a document of some pages scrolled
/// so that two pages share the view: the lower half of the current page and the top of the next
/// (at a zoom of 1; the line numbers below hold only then).
/// Its document frame names the current page, and holds one page for each page of the document,
/// each with its text (`textPdfLine`, `viewerLinesPerPage` lines of it) and a link over its first
/// line that carries no text, as evince's links carry none. Every page lays its text out only
/// when first asked about it, which takes a moment (`BusPageNode::layoutSeconds`).
class ViewerDocument {
 public:
  static constexpr int linesPerPage = 27;
  /// The lines wholly in view: from this one to the end of the current page, and from the start of
  /// the next page to that one. The line beside each is cut by an edge of the view.
  static constexpr int firstLineInView = 15;
  static constexpr int lastLineInViewOfNext = 20;
  /// The name the viewer gives its toolkit.
  static constexpr const char* toolkit = "GTK";

  /// A document of `pages` pages at page `current` (from 1, before the last), zoomed to `zoom`:
  /// at a zoom of 0.2, seven pages share the view, the current one at the top.
  ViewerDocument(int pages, int current, double layoutSeconds, double zoom = 1);

  const std::vector<BusPageNode>& nodes() const { return nodes_; }
  /// The index among the nodes of the document frame.
  static int documentNode();
  /// The index among the nodes of page `page` (from 1).
  int pageNode(int page) const;
  int pages() const { return pages_; }
  int current() const { return current_; }

 private:
  std::vector<BusPageNode> nodes_;
  int pages_ = 0;
  int current_ = 0;
};

}  // namespace tessaryn::testing
