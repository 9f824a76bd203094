#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

namespace tessaryn::desktop::atspi {

// The names of the accessibility bus.
inline constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
inline constexpr const char* componentInterface = "org.a11y.atspi.Component";
inline constexpr const char* textInterface = "org.a11y.atspi.Text";
inline constexpr const char* documentInterface = "org.a11y.atspi.Document";
inline constexpr const char* applicationInterface = "org.a11y.atspi.Application";
inline constexpr const char* tableInterface = "org.a11y.atspi.Table";
inline constexpr const char* collectionInterface = "org.a11y.atspi.Collection";
inline constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char* registryName = "org.a11y.atspi.Registry";
inline constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* nullPath = "/org/a11y/atspi/null";

// The questions the desktop asks of a node; each queues one call and answers its index.
std::size_t callRole(bus::CallBatch& batch, const Element& node);
std::size_t callStates(bus::CallBatch& batch, const Element& node);
std::size_t callAttributes(bus::CallBatch& batch, const Element& node);
std::size_t callExtents(bus::CallBatch& batch, const Element& node);
std::size_t callChildren(bus::CallBatch& batch, const Element& node);
std::size_t callChildAtIndex(bus::CallBatch& batch, const Element& node, int index);
std::size_t callIndexInParent(bus::CallBatch& batch, const Element& node);
std::size_t callRelationSet(bus::CallBatch& batch, const Element& node);
/// The index among a table's children of the cell at a row and column.
std::size_t callTableIndexAt(bus::CallBatch& batch, const Element& table, int row, int column);
std::size_t callTableCellAt(bus::CallBatch& batch, const Element& table, int row, int column);
std::size_t callTableRowAtIndex(bus::CallBatch& batch, const Element& table, int index);
std::size_t callTableColumnAtIndex(bus::CallBatch& batch, const Element& table, int index);
std::size_t callProperty(bus::CallBatch& batch, const Element& node, const char* interface, const char* name);
/// The most code points (or, of a name, bytes) of one text that the desktop reads at once. An
/// application may hold a text of any size, and the bus brings an answer into memory whole. A read
/// keeps at most 16 MiB of text, and each code point takes a byte or more, so a longer text could
/// never be kept whole.
inline constexpr int longestTextRead = 16777216;
/// The longest message the desktop takes from the accessibility bus or from an application's own
/// connection: the longest text a read could keep, with a mebibyte to spare for the message's header
/// and the padding of its values. A longer one could never be used, and the bus library would take
/// it into memory whole before anyone looked at it, so it is dropped unread instead (see
/// `bus::MessageFraming`), and a call it answered stays unanswered; a list of children as long as a
/// read could use takes a few mebibytes.
inline constexpr std::size_t longestMessage = std::size_t{longestTextRead} + (std::size_t{1} << 20);
/// The most children of one node that the desktop takes from a list. A read walks 50 000 nodes at
/// most, so a longer list could never be used whole, and decoding one that an application makes as
/// long as it likes would take memory without bound: such a node's children are not listed.
inline constexpr std::size_t longestChildList = 50000;
/// The text from code point `start` to `end`; an `end` of -1 reads to the end.
std::size_t callText(bus::CallBatch& batch, const Element& node, int start, int end);
std::size_t callOffsetAtPoint(bus::CallBatch& batch, const Element& node, Point point);
std::size_t callRangeExtents(bus::CallBatch& batch, const Element& node, int start, int end);
/// The box of the one character at `offset`. Gecko's extents of a one-character range take in an
/// inline element that directly follows it, such as a link; the character's own extents do not.
std::size_t callCharacterExtents(bus::CallBatch& batch, const Element& node, int offset);
std::size_t callAccessibleAtPoint(bus::CallBatch& batch, const Element& node, Point point);
std::size_t callDocumentAttributes(bus::CallBatch& batch, const Element& node);
/// Up to `count` focused nodes below `node`, in the tree's order, that the application finds by
/// visiting its whole subtree (the Collection interface): asked only of a node whose subtree
/// exists whole, never of one that makes its nodes when they are named (see `Windows`).
std::size_t callFocusedDescendants(bus::CallBatch& batch, const Element& node, int count);

// Questions asked alone and waited for until `limit`; each batch they send costs a round trip.

/// A property whose value is an integer; nothing when it is not answered.
std::optional<std::int32_t> askIntProperty(bus::Connection& bus, const Element& node, const char* interface,
                                           const char* name, Deadline limit);
/// The extents answer of the child at `index`, which is asked for first; nothing when no child of
/// the node's own application is given there.
std::optional<std::array<std::int32_t, 4>> askChildExtents(Connections& connections, const Element& node, int index,
                                                           Deadline limit);
/// The index of `child` among the children of `parent`, in one batch with the question of its
/// parent; nothing when its parent is another node or the index is not given.
std::optional<std::int32_t> askIndexAmongChildren(Connections& connections, const Element& child, const Element& parent,
                                                  Deadline limit);
/// The children of `node` at `indexes`, asked together in one batch, in that order; nothing when
/// any of them is not given, or is not of the node's own application.
std::optional<std::vector<Element>> askChildrenAt(Connections& connections, const Element& node,
                                                  std::span<const std::int64_t> indexes, Deadline limit);
/// The rectangle of an extents answer; nothing for the values toolkits use for "no place", such as
/// (-1, -1, -1, -1) or a corner at the smallest integer, or for an empty rectangle.
std::optional<Rect> frameOf(const std::optional<std::array<std::int32_t, 4>>& extents);
/// Whether an extents answer says the node is off screen: GTK puts the corner of a node it does
/// not draw, such as a row of a list scrolled out of view, at the smallest integer.
bool isOffScreen(const std::optional<std::array<std::int32_t, 4>>& extents);
/// Whether an extents answer gives the node no width or no height, as a hidden column's cells have.
bool hasNoArea(const std::optional<std::array<std::int32_t, 4>>& extents);
/// Browsers answer the first questions about a page element from a cache that they fill a moment
/// later, and until then with placeholders: Gecko with extents of (-1, -1, -1, -1), a text range of
/// no size, states without SHOWING and an empty map of attributes; Chromium with a text range of no
/// size. Asked again a little later, they answer for real, so such answers are asked again after a
/// pause that doubles from the first, and a placeholder still answered after the settling time
/// means what it says.
inline constexpr double placeholderSettleSeconds = 0.5;
inline constexpr double firstPlaceholderPause = 0.002;
bool isPlaceholderExtents(const std::optional<std::array<std::int32_t, 4>>& extents);
/// A range of text has no size only as a placeholder: a line break is as high as its line.
bool isPlaceholderRange(const std::optional<std::array<std::int32_t, 4>>& extents);

/// The facts of a node from its role, states and attributes answers. A node whose role or states
/// cannot be read gets the invalid role, which becomes the empty role.
NodeFacts factsOf(const bus::Message& role, const bus::Message& states, const bus::Message& attributes);
/// The same with a role already known.
NodeFacts factsOf(std::uint32_t role, const bus::Message& states, const bus::Message& attributes);
/// The text of an answer, without the U+FFFC that stands for each embedded object and without the
/// padding of an application that pads (see `BusText`).
std::optional<std::string> textWithoutObjects(const bus::Message& reply, bool padded);

/// Where the text of an element lives: the whole text of a node, or a run of its container's text.
struct TextTarget {
  Element container;
  int start = 0;  ///< First code point.
  int end = -1;   ///< Code point after the last; -1 for the end of the text.
};
TextTarget textTargetOf(const Element& element);
/// The end of a read of the target that stops after `codePoints` code points at most.
int boundedEnd(const TextTarget& target, int codePoints);
/// Gecko answers a read of a text that asks past the text's end with nothing, so a bounded read of a
/// Gecko text whose end is not known is asked once its length is.
inline bool mustMeasureBeforeBoundedRead(const TextTarget& target, bool gecko) { return gecko && target.end < 0; }

/// The children of a node as the reader sees them, with the node's own children to fill them from.
struct ResolvedChildren {
  std::vector<LogicalChild> logical;
  std::vector<Element> nodes;  ///< The node's own children, in order.
  /// Children it listed that another application serves: they are never read, and are left out.
  int foreignChildren = 0;
};

}  // namespace tessaryn::desktop::atspi
