#pragma once

#include <atspi/atspi-constants.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/forgetful_memory.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"

namespace tessaryn::desktop::atspi {

/// How many nodes or applications one of the desktop's memories holds at most; a memory that
/// would hold more is emptied first.
inline constexpr std::size_t maximumRememberedNodes = 100000;

/// What the desktop remembers of nodes and applications from one call to the next: the role of a
/// node, which never changes and saves a round trip when children are read; the nodes that manage
/// their descendants; whether a label or a static text holds children; the nodes met below a
/// document, whose first answers may be placeholders, with the node that listed each and the
/// document each lies in; the drawings
/// of pages and what lies in them; the text that a node's text runs were cut from; and the toolkit
/// each application is built on.
class NodeMemory {
 public:
  explicit NodeMemory(Connections& connections) : connections_(connections) {}

  void rememberRole(const Element& element, std::uint32_t role);
  std::optional<std::uint32_t> rememberedRole(const Element& element) const;
  /// Whether the node is remembered to have `role`.
  bool hasRole(const Element& element, AtspiRole role) const {
    return rememberedRole(element) == static_cast<std::uint32_t>(role);
  }
  /// Notes whether a node manages its descendants, as its states said when it was last looked at:
  /// such a node may make each child only when a question names it, as a spreadsheet's table makes
  /// its cells.
  void noteManagesDescendants(const Element& element, bool manages);
  bool managesDescendants(const Element& element) const;
  /// Whether the element is a document, its role asked for when it is not yet known.
  bool isDocument(const Element& element, Deadline deadline);

  /// Whether the element is a document, or a node met below one; `role` is its role when known.
  bool isPageNode(const Element& element, std::optional<std::uint32_t> role) const;
  /// The children of a page node are page nodes too, and the children of a node in a drawing lie
  /// in that drawing.
  void rememberPageChildren(const Element& parent, const std::vector<Element>& children);
  /// The node that listed a page node among its children, when it was met.
  std::optional<Element> listedBy(const Element& element) const;
  /// The nearest document a page node lies in: the node itself for a document. Nothing for a node
  /// met in no page.
  std::optional<Element> documentOf(const Element& element) const;
  /// Whether the element lies inside a page: a page node, or one whose parents, followed up, lead
  /// to a document before they reach the application. Where a node lies is the browser's to tell,
  /// never the page's: a page can name any of its elements a dialog, but cannot set one above its
  /// document. The parents are asked once for a node; one whose place cannot be told lies in none.
  bool liesInPage(const Element& element, Deadline deadline);

  /// A page's drawing: an `svg` element, whose shapes and text are the nodes below it.
  void rememberDrawing(const Element& element);
  /// Whether the element is a drawing or lies in one.
  bool isInDrawing(const Element& element) const;

  /// Whether a label or static text has children (see `holdsOwnText`). It is asked once, with the
  /// node's first look, of a node of those roles or of one whose role is not yet known.
  bool mayHoldTextAndChildren(const Element& element, std::optional<std::uint32_t> knownRole) const;
  void rememberChildHolding(const Element& element, bool holds);
  bool holdsChildren(const Element& element) const;

  /// The toolkit an application names itself by, and its version; empty where it names none.
  struct Toolkit {
    std::string name;
    std::string version;
  };
  /// Asked once for each application.
  const Toolkit& toolkit(const std::string& busName, Deadline deadline);
  /// The whole text of a node, as it was when its children were last read and cut into text runs:
  /// each of its runs is a part of it, and the text of a run is that part, never asked again. Nothing
  /// for a node whose children were read without runs.
  void rememberRunText(const Element& container, const std::optional<std::string>& text);
  const std::string* rememberedRunText(const Element& container) const;

  /// Whether the application is built on Gecko, which pads the characters outside the Basic
  /// Multilingual Plane (see `BusText`) and answers from a cache that it fills late (see
  /// `PageSettling`).
  bool isGecko(const std::string& busName, Deadline deadline);

 private:
  /// What is remembered of one node, all in one entry: a read of a large window meets thousands of
  /// nodes, and an entry for each in several memories would leave more of them scattered among the
  /// pages that the read frees, which the allocator then cannot give back.
  struct Remembered {
    std::optional<std::uint32_t> role;
    /// Asked only of labels and static texts.
    std::optional<bool> holdsChildren;
    /// Set for a node met below a document: the node that listed it among its children, and the
    /// number of the nearest document above it (see `documentNumbers_`).
    std::optional<Element> listedBy;
    std::uint64_t document = 0;
    /// Whether a page holds the node, for one whose parents were followed up (see `liesInPage`).
    std::optional<bool> placedInPage;
    bool inDrawing = false;
    bool managesDescendants = false;
  };
  /// The entry of the node, made when there is none yet.
  Remembered& entryOf(const Element& element);
  std::optional<bool> followParentsToPage(const Element& element, Deadline deadline);
  const Remembered* foundEntry(const Element& element) const;
  /// The number of a document, given when it has none yet.
  std::uint64_t documentNumber(const Element& document);
  /// The numbers of documents go with the nodes that hold them.
  void forgetDocuments();

  Connections& connections_;
  ForgetfulMap<Element, Remembered> nodes_{maximumRememberedNodes};
  /// Each document met with a number of its own, which a node's entry holds in place of the
  /// document's name; numbers are never given twice, so a node forgotten with its document never
  /// takes another's for its own.
  std::unordered_map<Element, std::uint64_t> documentNumbers_;
  std::unordered_map<std::uint64_t, Element> numberedDocuments_;
  std::uint64_t lastDocumentNumber_ = 0;
  ForgetfulMap<Element, std::string> runTexts_{maximumRememberedNodes};
  /// By bus name.
  ForgetfulMap<std::string, Toolkit> toolkits_{maximumRememberedNodes};
};

}  // namespace tessaryn::desktop::atspi
