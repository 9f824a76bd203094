#include "tessaryn/platform/desktop/linux/atspi/child_resolution.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/platform/desktop/linux/atspi/children_in_view_limit.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"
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

// The children as the reader sees them, from every child the node listed, `listed` holding the
// node's own at their places: a child that is not among them takes its place in the node's text,
// so that the text between the others stays where it stands, but is left out. A node of `role`
// may hold its text beside its children rather than around them.
ResolvedChildren ownChildrenOf(std::optional<std::uint32_t> role, const std::vector<AnsweredReference>& listed,
                               const std::optional<std::string>& text) {
  ResolvedChildren children;
  const int count = static_cast<int>(listed.size());
  std::vector<LogicalChild> logical;
  if (text && role && holdsTextBesideChildren(*role)) {
    logical = textBeforeChildren(*text, count);
  } else if (text) {
    logical = logicalChildren(*text, count);
  } else {
    for (int child = 0; child < count; ++child) logical.push_back({child});
  }
  std::vector<int> ownIndex(listed.size(), -1);
  for (std::size_t index = 0; index < listed.size(); ++index) {
    if (listed[index].foreign) ++children.foreignChildren;
    const auto& element = listed[index].element;
    if (!element) continue;
    ownIndex[index] = static_cast<int>(children.nodes.size());
    children.nodes.push_back(*element);
  }
  for (auto child : logical) {
    if (!child.isTextRun()) {
      child.childIndex = ownIndex[static_cast<std::size_t>(child.childIndex)];
      if (child.childIndex < 0) continue;
    }
    children.logical.push_back(child);
  }
  return children;
}

// A text run or a text leaf has no children; any other node has those its reply lists that are its
// application's own, grouped by its text when it holds text runs. Nothing when the children could
// not be read.
std::optional<ResolvedChildren> childrenOf(Connections& connections, const Element& element, const ChildrenCalls& call,
                                           const bus::Message& listed, const std::optional<std::string>& text) {
  if (element.isTextRun() || call.textLeaf) return ResolvedChildren{};
  std::vector<AnsweredReference> references;
  if (!call.childless) {
    const auto answer = listed.readReferences(longestChildList);
    if (!answer) return std::nullopt;
    references.reserve(answer->size());
    for (const auto& reference : *answer) references.push_back(referenceIn(connections, element, reference));
  }
  return ownChildrenOf(call.role, references, text);
}

// What the node's role, and whether it holds children, say of the questions its children need.
void classify(ChildrenCalls& call, bool holdsChildren) {
  if (!call.role) return;
  call.textLeaf = isTextLeaf(*call.role) && !holdsChildren;
  call.holdsRuns =
      holdsTextRuns(*call.role) || holdsTextBesideChildren(*call.role) || (holdsOwnText(*call.role) && holdsChildren);
}

using Texts = std::vector<std::optional<std::string>>;

// The first round: each node's children, its role where it is not known, and the text of a node
// known to hold text runs. A Gecko text holder's children wait for its text.
void askChildren(NodeMemory& memory, std::span<const Element> elements, const std::vector<bool>& refused,
                 std::vector<ChildrenCalls>& calls, bus::CallBatch& batch, Deadline limit) {
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (element.isTextRun() || refused[index]) continue;
    auto& call = calls[index];
    call.role = memory.rememberedRole(element);
    classify(call, memory.holdsChildren(element));
    if (call.textLeaf) continue;
    call.childrenAfterText = call.holdsRuns && memory.isGecko(element.busName, limit);
    if (!call.childrenAfterText) call.children = callChildren(batch, element);
    if (!call.role) call.roleCall = callRole(batch, element);
    if (call.holdsRuns) call.text = callText(batch, element, 0, -1);
  }
}

// The second round, from the first's answers: nodes whose role was learnt only now, and nodes that
// turned out to have no children to carry their text, need their text; Gecko's text holders, their
// children. The texts answered in the first round go to `texts`.
void askTexts(NodeMemory& memory, std::span<const Element> elements, const bus::CallBatch& first,
              std::vector<ChildrenCalls>& calls, Texts& texts, bus::CallBatch& second) {
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& call = calls[index];
    if (call.text != bus::CallBatch::noCall) texts[index] = first.reply(call.text).readString();
    if (call.childrenAfterText) {
      call.childless = listsNoChildren(texts[index]);
      if (!call.childless) call.children = callChildren(second, elements[index]);
      continue;
    }
    if (!call.role && call.roleCall != bus::CallBatch::noCall) {
      call.role = first.reply(call.roleCall).readUint32();
      if (!call.role) continue;
      memory.rememberRole(elements[index], *call.role);
      const bool holdsChildren = !hasNoChildren(first.reply(call.children));
      if (holdsOwnText(*call.role)) memory.rememberChildHolding(elements[index], holdsChildren);
      classify(call, holdsChildren);
    }
    if (!call.role || call.children == bus::CallBatch::noCall || call.text != bus::CallBatch::noCall) continue;
    if (call.holdsRuns || (!isTextRole(*call.role) && hasNoChildren(first.reply(call.children)))) {
      call.lateText = callText(second, elements[index], 0, -1);
    } else if (!isTextRole(*call.role)) {
      // Only to learn whether the children carry the node's own text (see `PassedOverText::note`).
      call.probeText = callText(second, elements[index], 0, -1);
    }
  }
}

// The texts asked in the second round, beside those of the first.
void takeLateTexts(const std::vector<ChildrenCalls>& calls, const bus::CallBatch& second, Texts& texts) {
  for (std::size_t index = 0; index < calls.size(); ++index) {
    const auto late = calls[index].lateText;
    if (late != bus::CallBatch::noCall) texts[index] = second.reply(late).readString();
  }
}

// The children found, each node's own text where its children do not give it as runs.
struct KeptChildren {
  std::vector<std::optional<ResolvedChildren>> resolved;
  Texts ownTexts;
};

// The children of each node from both rounds' answers, noting in `memory` the page children met and
// the text that each node's runs were cut from.
KeptChildren keepChildren(Connections& connections, NodeMemory& memory, std::span<const Element> elements,
                          const std::vector<ChildrenCalls>& calls, const bus::CallBatch& first,
                          const bus::CallBatch& second, Texts& texts) {
  KeptChildren kept{std::vector<std::optional<ResolvedChildren>>(elements.size()), Texts(elements.size())};
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& children = kept.resolved[index];
    const auto& call = calls[index];
    // Children asked once the text was in are answered in the second round.
    const auto& listed = call.childrenAfterText ? second.reply(call.children) : first.reply(call.children);
    children = childrenOf(connections, elements[index], call, listed, texts[index]);
    if (children) memory.rememberPageChildren(elements[index], children->nodes);
    const bool runsGiven = children && std::ranges::any_of(children->logical, &LogicalChild::isTextRun);
    memory.rememberRunText(elements[index], runsGiven ? texts[index] : std::nullopt);
    if (!runsGiven) kept.ownTexts[index] = std::move(texts[index]);
    if (call.probeText != bus::CallBatch::noCall) kept.ownTexts[index] = second.reply(call.probeText).readString();
  }
  return kept;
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
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::vector<std::optional<ResolvedChildren>>(elements.size());

  const auto refused = unlistable(elements, limit);
  std::vector<ChildrenCalls> calls(elements.size());
  bus::CallBatch first(*bus);
  askChildren(memory_, elements, refused, calls, first, limit);
  first.wait(limit);

  bus::CallBatch second(*bus);
  Texts texts(elements.size());
  askTexts(memory_, elements, first, calls, texts, second);
  second.wait(limit);
  takeLateTexts(calls, second, texts);
  const auto takenTooEarly = settling_.settleTexts(elements, texts, limit);

  auto kept = keepChildren(connections_, memory_, elements, calls, first, second, texts);
  passedOver_.note(elements, kept.ownTexts, kept.resolved, limit);
  for (const auto& element : takenTooEarly) passedOver_.noteOwnTextMissed(element);
  return std::move(kept.resolved);
}

std::vector<std::optional<std::vector<Element>>> ChildResolution::pagesOf(std::span<const Element> elements, int offset,
                                                                          int size) {
  std::vector<std::optional<std::vector<Element>>> pages(elements.size());
  if (offset < 0 || size < 0) {
    for (auto& page : pages) page.emplace();
    return pages;
  }
  const auto resolved = resolve(elements, connections_.deadline());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& children = resolved[index];
    if (!children) continue;
    const Element& element = elements[index];
    auto& page = pages[index].emplace();
    const auto count = static_cast<int>(children->logical.size());
    for (int at = offset; at < count && at - offset < size; ++at) {
      const auto& child = children->logical[static_cast<std::size_t>(at)];
      if (child.isTextRun()) {
        page.push_back(Element{element.busName, element.path, child.runStart, child.runEnd});
      } else {
        page.push_back(children->nodes[static_cast<std::size_t>(child.childIndex)]);
      }
    }
  }
  return pages;
}

}  // namespace tessaryn::desktop::atspi
