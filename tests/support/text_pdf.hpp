#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessaryn::testing {

/// A PDF of `objects`, numbered from 1 in their order, whose catalogue is object `catalogue` and whose
/// document information, when given, is object `information`. Written by hand, with the byte offsets of
/// its cross-reference table counted as it is written, so that a viewer opens it without repairing it.
std::string pdfOf(const std::vector<std::string>& objects, int catalogue,
                  std::optional<int> information = std::nullopt);

/// The text of line `line` (from 1) of page `page` (from 1) of a `textPdf`: "Page 7 line 3 of the
/// text.", each line of the document told apart from every other.
std::string textPdfLine(int page, int line);

/// A PDF of `pages` letter-sized pages, each holding `linesPerPage` lines of `textPdfLine` set in
/// Helvetica from the top down (30 fit on a page), written by `pdfOf`.
std::string textPdf(int pages, int linesPerPage);

}  // namespace tessaryn::testing
