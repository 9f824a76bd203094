#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"

#include <algorithm>
#include <climits>

#include "tessaryn/platform/desktop/linux/atspi/bus_text.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

constexpr std::uint32_t screen = ATSPI_COORD_TYPE_SCREEN;

// Collection match types and order, as the bus numbers them.
constexpr int matchAll = 1;
constexpr int sortCanonical = 1;

int rounded(double value) { return static_cast<int>(value >= 0 ? value + 0.5 : value - 0.5); }

}  // namespace

std::size_t callRole(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, accessibleInterface, "GetRole");
}

std::size_t callStates(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, accessibleInterface, "GetState");
}

std::size_t callAttributes(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, accessibleInterface, "GetAttributes");
}

std::size_t callExtents(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, componentInterface, "GetExtents", "u", screen);
}

std::size_t callChildren(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, accessibleInterface, "GetChildren");
}

std::size_t callChildAtIndex(bus::CallBatch& batch, const Element& node, int index) {
  return batch.call(node.busName, node.path, accessibleInterface, "GetChildAtIndex", "i", index);
}

std::size_t callIndexInParent(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, accessibleInterface, "GetIndexInParent");
}

std::size_t callRelationSet(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, accessibleInterface, "GetRelationSet");
}

std::size_t callTableIndexAt(bus::CallBatch& batch, const Element& table, int row, int column) {
  return batch.call(table.busName, table.path, tableInterface, "GetIndexAt", "ii", row, column);
}

std::size_t callTableCellAt(bus::CallBatch& batch, const Element& table, int row, int column) {
  return batch.call(table.busName, table.path, tableInterface, "GetAccessibleAt", "ii", row, column);
}

std::size_t callTableRowAtIndex(bus::CallBatch& batch, const Element& table, int index) {
  return batch.call(table.busName, table.path, tableInterface, "GetRowAtIndex", "i", index);
}

std::size_t callTableColumnAtIndex(bus::CallBatch& batch, const Element& table, int index) {
  return batch.call(table.busName, table.path, tableInterface, "GetColumnAtIndex", "i", index);
}

std::size_t callProperty(bus::CallBatch& batch, const Element& node, const char* interface, const char* name) {
  return batch.call(node.busName, node.path, propertiesInterface, "Get", "ss", interface, name);
}

std::size_t callText(bus::CallBatch& batch, const Element& node, int start, int end) {
  return batch.callText({node.busName, node.path, textInterface, "GetText", start, end});
}

std::size_t callOffsetAtPoint(bus::CallBatch& batch, const Element& node, Point point) {
  return batch.call(node.busName, node.path, textInterface, "GetOffsetAtPoint", "iiu", rounded(point.x),
                    rounded(point.y), screen);
}

std::size_t callRangeExtents(bus::CallBatch& batch, const Element& node, int start, int end) {
  return batch.call(node.busName, node.path, textInterface, "GetRangeExtents", "iiu", start, end, screen);
}

std::size_t callCharacterExtents(bus::CallBatch& batch, const Element& node, int offset) {
  return batch.call(node.busName, node.path, textInterface, "GetCharacterExtents", "iu", offset, screen);
}

std::size_t callAccessibleAtPoint(bus::CallBatch& batch, const Element& node, Point point) {
  return batch.call(node.busName, node.path, componentInterface, "GetAccessibleAtPoint", "iiu", rounded(point.x),
                    rounded(point.y), screen);
}

std::size_t callDocumentAttributes(bus::CallBatch& batch, const Element& node) {
  return batch.call(node.busName, node.path, documentInterface, "GetAttributes");
}

std::size_t callFocusedDescendants(bus::CallBatch& batch, const Element& node, int count) {
  // A rule that asks for the FOCUSED state and for nothing else: empty lists with "all" match anything.
  const int focusedWord = 1 << ATSPI_STATE_FOCUSED;
  return batch.call(node.busName, node.path, collectionInterface, "GetMatches", "(aiia{ss}iaiiasib)uib", 2, focusedWord,
                    0, matchAll, 0, matchAll, 0, matchAll, 0, matchAll, 0, sortCanonical, count, 1);
}

std::optional<std::int32_t> askIntProperty(bus::Connection& bus, const Element& node, const char* interface,
                                           const char* name, Deadline limit) {
  bus::CallBatch batch(bus);
  const auto call = callProperty(batch, node, interface, name);
  batch.wait(limit);
  return batch.reply(call).readVariantInt32();
}

std::optional<std::array<std::int32_t, 4>> askChildExtents(Connections& connections, const Element& node, int index,
                                                           Deadline limit) {
  auto* bus = connections.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  bus::CallBatch pick(*bus);
  const auto call = callChildAtIndex(pick, node, index);
  pick.wait(limit);
  const auto child = ownElementOf(connections, node, pick.reply(call).readReference());
  if (!child) return std::nullopt;
  bus::CallBatch place(*bus);
  const auto extents = callExtents(place, *child);
  place.wait(limit);
  return place.reply(extents).readInt32Quad();
}

std::optional<std::int32_t> askIndexAmongChildren(Connections& connections, const Element& child, const Element& parent,
                                                  Deadline limit) {
  auto* bus = connections.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  bus::CallBatch look(*bus);
  const auto parentCall = callProperty(look, child, accessibleInterface, "Parent");
  const auto index = callIndexInParent(look, child);
  look.wait(limit);
  if (ownElementOf(connections, child, look.reply(parentCall).readVariantReference()) != parent) return std::nullopt;
  return look.reply(index).readInt32();
}

std::optional<std::vector<Element>> askChildrenAt(Connections& connections, const Element& node,
                                                  std::span<const std::int64_t> indexes, Deadline limit) {
  auto* bus = connections.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  bus::CallBatch batch(*bus);
  std::vector<std::size_t> calls;
  calls.reserve(indexes.size());
  for (const std::int64_t index : indexes) calls.push_back(callChildAtIndex(batch, node, static_cast<int>(index)));
  batch.wait(limit);
  return ownElementsAnswered(connections, node, batch, calls);
}

std::optional<Rect> frameOf(const std::optional<std::array<std::int32_t, 4>>& extents) {
  if (!extents) return std::nullopt;
  const auto [x, y, width, height] = *extents;
  if (x == INT_MIN || y == INT_MIN || width <= 0 || height <= 0) return std::nullopt;
  if (x == -1 && y == -1 && width == -1 && height == -1) return std::nullopt;
  return Rect{static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)};
}

bool isOffScreen(const std::optional<std::array<std::int32_t, 4>>& extents) {
  return extents && ((*extents)[0] == INT_MIN || (*extents)[1] == INT_MIN);
}

bool hasNoArea(const std::optional<std::array<std::int32_t, 4>>& extents) {
  return extents && ((*extents)[2] == 0 || (*extents)[3] == 0);
}

bool isPlaceholderExtents(const std::optional<std::array<std::int32_t, 4>>& extents) {
  return extents == std::array<std::int32_t, 4>{-1, -1, -1, -1};
}

bool isPlaceholderRange(const std::optional<std::array<std::int32_t, 4>>& extents) {
  return extents && (*extents)[2] == 0 && (*extents)[3] == 0;
}

NodeFacts factsOf(const bus::Message& role, const bus::Message& states, const bus::Message& attributes) {
  const auto roleNumber = role.readUint32();
  if (!roleNumber) return NodeFacts{};
  return factsOf(*roleNumber, states, attributes);
}

NodeFacts factsOf(std::uint32_t role, const bus::Message& states, const bus::Message& attributes) {
  NodeFacts facts;
  const auto stateWords = states.readUint32Array();
  if (!stateWords || stateWords->size() < 2) return facts;
  facts.role = role;
  facts.states = stateSetOf(*stateWords);
  if (auto map = attributes.readStringMap()) facts.attributes = std::move(*map);
  return facts;
}

std::optional<std::string> textWithoutObjects(const bus::Message& reply, bool padded) {
  auto answer = reply.readString();
  if (!answer) return std::nullopt;
  auto text = std::optional(BusText(std::move(*answer), padded).takeText());
  constexpr std::string_view object = "\xEF\xBF\xBC";  // U+FFFC
  for (auto at = text->find(object); at != std::string::npos; at = text->find(object, at)) {
    text->erase(at, object.size());
  }
  return text;
}

TextTarget textTargetOf(const Element& element) {
  if (!element.isTextRun()) return {element, 0, -1};
  return {element.container(), element.runStart, element.runEnd};
}

int boundedEnd(const TextTarget& target, int codePoints) {
  const int cap = target.start > INT_MAX - codePoints ? INT_MAX : target.start + codePoints;
  return target.end >= 0 ? std::min(target.end, cap) : cap;
}

}  // namespace tessaryn::desktop::atspi
