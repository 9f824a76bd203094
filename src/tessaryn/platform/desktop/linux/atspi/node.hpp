#pragma once

#include <atspi/atspi-constants.h>

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "tessaryn/platform/desktop/role.hpp"

namespace tessaryn::desktop::atspi {

/// The states of a node: bit n is the AT-SPI state number n.
using StateSet = std::bitset<64>;

/// The state set from the two 32-bit words that the bus carries.
StateSet stateSetOf(std::span<const std::uint32_t> words);
inline bool has(const StateSet& states, AtspiStateType state) { return states.test(static_cast<std::size_t>(state)); }

/// What AT-SPI says of a node that decides what it is to us.
struct NodeFacts {
  std::uint32_t role = ATSPI_ROLE_INVALID;
  StateSet states;
  std::map<std::string, std::string> attributes;
  /// The node has children (see `holdsOwnText`).
  bool holdsChildren = false;
  /// The node lies inside a page (see `isPlacedByItsParents`).
  bool liesInPage = false;
};

/// Our role for a node. A node whose AT-SPI role is invalid has the empty role.
Role roleOf(const NodeFacts& node);
/// Whether what a node of this role is to us depends on where it lies: a dialog is a window of its
/// own in the tree of windows, and a part of the page in a page, as the dialogs that web
/// applications open are.
bool isPlacedByItsParents(std::uint32_t atspiRole);
/// The landmark that the node's markup names ("xml-roles").
Subrole subroleOf(const NodeFacts& node);
/// Whether the node's value can be set; unknown for a terminal, which always takes input.
std::optional<bool> valueSettableOf(const NodeFacts& node, Role role);

/// Whether a node is a page's drawing: the `svg` element that holds drawn shapes and text.
bool isDrawing(const NodeFacts& node);

/// Whether a node of this role needs its attributes for its role or subrole, or for what it shows:
/// landmarks, text widgets that may be search boxes, tabs that may hold a page, the containers that
/// markup can make a landmark of, the images that may be drawings, and the check boxes and radio
/// buttons whose names may be labels given no text (`ControlLabels`).
bool decidedByAttributes(std::uint32_t atspiRole);

/// Roles of page content that hold their own text between their children, such as paragraphs,
/// headings, links and table cells.
bool holdsTextRuns(std::uint32_t atspiRole);
/// Roles of nodes whose children stand beside their text, not marked in it: a document viewer's
/// page, whose links cover words of its text (see `textBeforeChildren`).
bool holdsTextBesideChildren(std::uint32_t atspiRole);
/// Roles whose text is read, or refused, as the node's own: labels and text widgets. A node of
/// another role that offers text without children to carry it, such as a document viewer's page,
/// has its text given as a text run.
bool isTextRole(std::uint32_t atspiRole);
/// Roles of nodes whose text is their own while they hold no children: labels and static texts. One
/// that holds children, as a page's inline code around a link or an anchor left open around the
/// rest of a page, holds its text between them as a paragraph does, with a U+FFFC for each child,
/// and is read as a paragraph is: by its children and its text runs.
bool holdsOwnText(std::uint32_t atspiRole);
/// Roles of pieces of text that never hold children, such as the text leaves of a page: their
/// children need not be asked for.
bool isTextLeaf(std::uint32_t atspiRole);
/// Roles of the documents whose frames some browsers leave unset.
bool isDocumentRole(std::uint32_t atspiRole);
/// Whether `role` is one of `roles`; a role not known is none of them.
bool isRoleAmong(std::optional<std::uint32_t> role, std::span<const AtspiRole> roles);

}  // namespace tessaryn::desktop::atspi
