#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tessaryn::desktop {

/// One node of an application's accessibility tree, named by the bus connection of the application
/// and the object path of the node. An element is a plain value: two elements are the same node
/// exactly when they compare equal, and a copy names the same node.
///
/// Some nodes hold text of their own between their children without giving it a node (a paragraph
/// that holds "Hello " before a link). Such a piece of text is offered as an element of its own, a
/// text run: it names its container and carries the bounds of its piece, which are private to the
/// implementation that made it.
struct Element {
  std::string busName;  ///< The application's connection, for example ":1.42".
  std::string path;     ///< The node's object path, for example "/org/a11y/atspi/accessible/7".
  int runStart = -1;    ///< Start of a text run in its container's text; -1 for a node of the tree.
  int runEnd = -1;      ///< End of a text run in its container's text; -1 for a node of the tree.

  bool isTextRun() const { return runStart >= 0; }
  /// The node that holds a text run; the element itself for a node of the tree.
  Element container() const { return Element{busName, path}; }

  bool operator==(const Element&) const = default;
};

}  // namespace tessaryn::desktop

template <>
struct std::hash<tessaryn::desktop::Element> {
  std::size_t operator()(const tessaryn::desktop::Element& element) const noexcept {
    std::size_t hash = std::hash<std::string>{}(element.busName);
    hash = hash * 31 + std::hash<std::string>{}(element.path);
    hash = hash * 31 + std::hash<int>{}(element.runStart);
    return hash * 31 + std::hash<int>{}(element.runEnd);
  }
};
