#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::desktop::atspi {

/// One child as the reader sees it: a node of the tree, or a piece of the container's own text.
struct LogicalChild {
  int childIndex = -1;  ///< The index among the node's children, or -1 for a piece of text.
  int runStart = 0;     ///< For a piece of text: its first code point in the container's text.
  int runEnd = 0;       ///< For a piece of text: the code point after its last.

  bool isTextRun() const { return childIndex < 0; }
  bool operator==(const LogicalChild&) const = default;
};

/// The children of a node that holds text of its own, with one U+FFFC in its text for each child
/// that is an object. Some applications also give every piece of that text as a static child of
/// its own, so that the node has more children than objects in its text: then the children are
/// taken as they are, and the node's text is left alone. Others give the objects only: then each
/// piece of text between them that is not blank becomes a text run, in its place among the
/// children. Either way every piece of text comes once, in order.
std::vector<LogicalChild> logicalChildren(std::string_view text, int childCount);

/// The children of a node whose children stand beside its text rather than in it, as a document
/// viewer's page gives its links: its whole text first, as one run unless it is blank, then every
/// child, so that the page reads as it shows and each link's words come again after it. A text
/// that does mark its children is read as `logicalChildren` reads it.
std::vector<LogicalChild> textBeforeChildren(std::string_view text, int childCount);

/// The end of the range whose box says where a run of `containerText` lies. Gecko's box of a range
/// that ends directly before the mark of a child takes in the child, for a block the whole of it
/// down to the end of what it holds: taken for the run's, it would have the run read as if it ran
/// down the page. So a run that a mark follows is placed by its characters but the last, which
/// stands beside them on its line; a run of one character, or one whose container's text is not
/// known, by the whole run.
int placedRunEnd(const std::string* containerText, int runStart, int runEnd);

/// Whether the text holds a U+FFFC, the mark of a child that is an object.
bool holdsObjectMark(std::string_view text);

/// Where a node's own text is not given as text runs, the child that must carry its first piece of
/// text that is not blank, if any child can: with more children than objects in the text, each
/// character outside the objects comes in a static child of its own, in the text's order. Nothing
/// when the text has no such piece; -1 when no child can carry it, so that it is passed over.
std::optional<int> carrierOfOwnText(std::string_view text, int childCount);

}  // namespace tessaryn::desktop::atspi
