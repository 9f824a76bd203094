#pragma once

#include <string>

namespace tessaryn::testing {

/// The text of line `line` (from 1) of page `page` (from 1) of a `textPdf`: "Page 7 line 3 of the
/// text.", each line of the document told apart from every other.
std::string textPdfLine(int page, int line);

/// A PDF of `pages` letter-sized pages, each holding `linesPerPage` lines of `textPdfLine` set in
/// Helvetica from the top down (30 fit on a page). Written by hand, with the byte offsets of its
/// cross-reference table counted as it is written, so that a viewer opens it without repairing it.
std::string textPdf(int pages, int linesPerPage);

}  // namespace tessaryn::testing
