#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/forgetful_memory.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/element_info.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_settling.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_visibility.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

/// One look at each of many elements: role, states and frame, in one batch of questions, a role
/// already known not asked again. A page's placeholders are waited for (`PageSettling`), a
/// document without extents takes its frame's, a text run takes the states of its container:
/// those the container answered in a look moments before (`recentStatesSeconds`), as when the
/// level above the run was looked at, else asked once for all its runs; a dialog is a window only
/// where no page holds it (`NodeMemory::liesInPage`); and what a page shows beyond its states is
/// told by `PageVisibility`.
class Inspection {
 public:
  /// How long the states of a node looked at stand for those of its text runs: no longer than one
  /// call may wait, so that they are never older than the looks a reader holds for one read.
  static constexpr double recentStatesSeconds = 1.0;

  Inspection(Connections& connections, NodeMemory& memory, PageSettling& settling, PageVisibility& visibility)
      : connections_(connections), memory_(memory), settling_(settling), visibility_(visibility) {}

  /// The looks in the order given, under one call's deadline; an element whose states cannot be
  /// read has the role `none`.
  std::vector<ElementInfo> inspect(std::span<const Element> elements);

 private:
  /// The questions of one look at an element, by their index in the batch.
  struct LookCalls {
    std::size_t role = bus::CallBatch::noCall;  ///< Only of a node whose role is not known.
    /// Of a run, its container's, asked once for all its runs; none when they answered moments before.
    std::size_t states = bus::CallBatch::noCall;
    std::size_t attributes = bus::CallBatch::noCall;  ///< Only where the role may need them.
    std::size_t extents = bus::CallBatch::noCall;     ///< Of the text range for a run.
    /// Only of a node that may hold both text of its own and children.
    std::size_t childCount = bus::CallBatch::noCall;
  };
  /// What one inspection asks of its elements and what they answer, each at its element's index.
  struct Looks {
    explicit Looks(std::size_t count) : calls(count), answers(count), recentRunStates(count), nodeRoles(count) {}
    std::vector<LookCalls> calls;
    std::vector<InspectAnswers> answers;
    /// Of each run, the states its container answered in a look moments before.
    std::vector<std::optional<StateSet>> recentRunStates;
    /// Of each node (not run), its role as the look settled it.
    std::vector<std::optional<std::uint32_t>> nodeRoles;
  };

  void forgetPassedStates();
  Looks askLooks(bus::CallBatch& batch, std::span<const Element> elements);
  LookCalls askRun(bus::CallBatch& batch, const Element& run, std::unordered_map<Element, std::size_t>& containerStates,
                   std::optional<StateSet>& recentStates);
  LookCalls askNode(bus::CallBatch& batch, const Element& node, InspectAnswers& answer);
  void askChildCounts(bus::CallBatch& batch, std::span<const Element> elements, Looks& looks);
  static void readAnswers(const bus::CallBatch& batch, Looks& looks);
  void describeLooks(const bus::CallBatch& batch, std::span<const Element> elements, Looks& looks,
                     std::vector<ElementInfo>& infos, Deadline limit);
  ElementInfo describeRun(const Element& run, const InspectAnswers& answer, const std::optional<StateSet>& recentStates,
                          Deadline limit);
  NodeFacts learnFacts(const bus::CallBatch& batch, const Element& node, const InspectAnswers& answer,
                       std::size_t childCountCall, Deadline limit);
  ElementInfo describeNode(const Element& node, const NodeFacts& facts, const InspectAnswers& answer, Deadline limit);
  void settleUnreadLabels(std::span<const Element> elements, std::vector<ElementInfo>& infos, Deadline limit);
  void noteFrames(std::span<const Element> elements, const std::vector<ElementInfo>& infos);

  void placePagesByTheirText(std::span<const Element> elements, const std::vector<std::size_t>& pages,
                             std::vector<ElementInfo>& infos, Deadline limit);
  void fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
                          std::vector<ElementInfo>& infos, Deadline limit);

  void rememberStates(const Element& element, const StateSet& states);

  /// The states alone, not the answer that brought them: a read looks at thousands of nodes a
  /// second, and their answers would stay in memory after the read.
  struct RecentStates {
    StateSet states;
    Deadline until;
  };

  Connections& connections_;
  NodeMemory& memory_;
  PageSettling& settling_;
  PageVisibility& visibility_;
  ForgetfulMap<Element, RecentStates> recentStates_{maximumRememberedNodes};
};

}  // namespace tessaryn::desktop::atspi
