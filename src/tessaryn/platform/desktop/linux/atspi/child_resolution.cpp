#include "tessaryn/platform/desktop/linux/atspi/child_resolution.hpp"

#include <algorithm>

#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/platform/desktop/linux/atspi/children_in_view_limit.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The calls that resolve one node's children; `noCall` where a call was not needed.
struct ChildrenCalls {
  std::optional<std::uint32_t> role;
  bool textLeaf = false;   ///< A piece of text without children: there is nothing to ask.
  bool holdsRuns = false;  ///< Its own text, between its children, is read for its text runs.
  /// Its children are asked only once its text is in, and not at all when the text says it has
  /// none (see `listsNoChildren`).
  bool childrenAfterText = false;
  bool childless = false;
  std::size_t children = bus::CallBatch::noCall;
  std::size_t roleCall = bus::CallBatch::noCall;
  std::size_t text = bus::CallBatch::noCall;
  std::size_t lateText = bus::CallBatch::noCall;
  std::size_t probeText = bus::CallBatch::noCall;
};

bool hasNoChildren(const bus::Message& reply) {
  const auto references = reply.readReferences(0);
  return references && references->empty();
}

// Gecko gives every child of a node that holds text runs a U+FFFC in that text, so a text with
// characters of its own and no such mark says that the node has no children. A text without
// characters of its own may be a placeholder of a page not yet filled in, and says nothing.
bool listsNoChildren(const std::optional<std::string>& text) {
  return text && !isBlank(*text) && !holdsObjectMark(*text);
}

// A text run or a text leaf has no children; any other node has those its reply lists, grouped by
// its text when it holds text runs. Nothing when the children could not be read.
std::optional<ResolvedChildren> childrenOf(const Element& element, const ChildrenCalls& call,
                                           const bus::Message& listed, const std::optional<std::string>& text) {
  if (element.isTextRun() || call.textLeaf) return ResolvedChildren{};
  ResolvedChildren children;
  if (!call.childless) {
    const auto references = listed.readReferences(longestChildList);
    if (!references) return std::nullopt;
    children.nodes = elementsOf(*references);
  }
  const int count = static_cast<int>(children.nodes.size());
  if (text) {
    children.logical = logicalChildren(*text, count);
  } else {
    for (int child = 0; child < count; ++child) children.logical.push_back({child});
  }
  return children;
}

// What the node's role, and whether it holds children, say of the questions its children need.
void classify(ChildrenCalls& call, bool holdsChildren) {
  if (!call.role) return;
  call.textLeaf = isTextLeaf(*call.role) && !holdsChildren;
  call.holdsRuns = holdsTextRuns(*call.role) || (holdsOwnText(*call.role) && holdsChildren);
}

}  // namespace

// A node that manages its descendants may make each child only when a question names it, and make
// all of them to list them: its children are listed only when it claims no more than a screen could
// show (see `ChildrenInView` for the others).
std::vector<bool> ChildResolution::unlistable(std::span<const Element> elements, Deadline limit) {
  std::vector<bool> refused(elements.size(), false);
  bus::CallBatch counts(*connections_.accessibilityBus());
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (!memory_.managesDescendants(elements[index])) continue;
    calls.emplace_back(index, callProperty(counts, elements[index], accessibleInterface, "ChildCount"));
  }
  if (calls.empty()) return refused;
  counts.wait(limit);
  for (const auto& [index, call] : calls) {
    const auto count = counts.reply(call).readVariantInt32();
    refused[index] = !count || *count > maximumChildrenInView;
  }
  return refused;
}

// The children as the reader sees them (see `logicalChildren`), with the nodes' own children: one
// round trip when the nodes' roles are already known, else two. A Gecko node that holds text runs
// has its children asked in the second, and only when its text does not already say it has none.
std::vector<std::optional<ResolvedChildren>> ChildResolution::resolve(std::span<const Element> elements,
                                                                      Deadline limit) {
  std::vector<std::optional<ResolvedChildren>> resolved(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return resolved;

  const auto refused = unlistable(elements, limit);
  std::vector<ChildrenCalls> calls(elements.size());
  bus::CallBatch batch(*bus);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (element.isTextRun() || refused[index]) continue;
    auto& call = calls[index];
    call.role = memory_.rememberedRole(element);
    classify(call, memory_.holdsChildren(element));
    if (call.textLeaf) continue;
    call.childrenAfterText = call.holdsRuns && memory_.isGecko(element.busName, limit);
    if (!call.childrenAfterText) call.children = callChildren(batch, element);
    if (!call.role) call.roleCall = callRole(batch, element);
    if (call.holdsRuns) call.text = callText(batch, element, 0, -1);
  }
  batch.wait(limit);

  // Nodes whose role was learnt only now, and nodes that turned out to have no children to carry
  // their text, need their text in a second round; Gecko's text holders, their children.
  bus::CallBatch texts(*bus);
  std::vector<std::optional<std::string>> textAnswers(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& call = calls[index];
    if (call.text != bus::CallBatch::noCall) textAnswers[index] = batch.reply(call.text).readString();
    if (call.childrenAfterText) {
      call.childless = listsNoChildren(textAnswers[index]);
      if (!call.childless) call.children = callChildren(texts, elements[index]);
      continue;
    }
    if (!call.role && call.roleCall != bus::CallBatch::noCall) {
      call.role = batch.reply(call.roleCall).readUint32();
      if (!call.role) continue;
      memory_.rememberRole(elements[index], *call.role);
      const bool holdsChildren = !hasNoChildren(batch.reply(call.children));
      if (holdsOwnText(*call.role)) memory_.rememberChildHolding(elements[index], holdsChildren);
      classify(call, holdsChildren);
    }
    if (!call.role || call.children == bus::CallBatch::noCall || call.text != bus::CallBatch::noCall) continue;
    if (call.holdsRuns || (!isTextRole(*call.role) && hasNoChildren(batch.reply(call.children)))) {
      call.lateText = callText(texts, elements[index], 0, -1);
    } else if (!isTextRole(*call.role)) {
      // Only to learn whether the children carry the node's own text (see `notePassedOverTexts`).
      call.probeText = callText(texts, elements[index], 0, -1);
    }
  }
  texts.wait(limit);

  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& call = calls[index];
    if (call.lateText != bus::CallBatch::noCall) textAnswers[index] = texts.reply(call.lateText).readString();
  }
  settling_.settleTexts(elements, textAnswers, limit);

  std::vector<std::optional<std::string>> ownTexts(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& children = resolved[index];
    const auto& call = calls[index];
    // Children asked once the text was in are answered in the second round.
    const auto& listed = call.childrenAfterText ? texts.reply(call.children) : batch.reply(call.children);
    children = childrenOf(elements[index], call, listed, textAnswers[index]);
    if (children) memory_.rememberPageChildren(elements[index], children->nodes);
    const bool runsGiven = children && std::ranges::any_of(children->logical, &LogicalChild::isTextRun);
    memory_.rememberRunText(elements[index], runsGiven ? textAnswers[index] : std::nullopt);
    if (!runsGiven) ownTexts[index] = std::move(textAnswers[index]);
    if (calls[index].probeText != bus::CallBatch::noCall) {
      ownTexts[index] = texts.reply(calls[index].probeText).readString();
    }
  }
  passedOver_.note(elements, ownTexts, resolved, limit);
  return resolved;
}

}  // namespace tessaryn::desktop::atspi
