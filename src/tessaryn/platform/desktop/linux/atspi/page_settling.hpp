#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/forgetful_memory.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/bus/message.hpp"

namespace tessaryn::desktop::atspi {

/// The answers that make up one look at an element.
struct InspectAnswers {
  std::optional<std::uint32_t> knownRole;
  bus::Message role;
  bus::Message states;
  bus::Message attributes;
  bus::Message extents;  ///< Of the text range for a text run.
  bool attributesAsked = false;
};

/// Waits for a page that a browser answers before it is ready. Browsers answer the first questions
/// about a page's elements from a cache that they fill a moment later, and until then with
/// placeholders (see `placeholderSettleSeconds`): such answers about a page node (a document, or a
/// node met below one) are asked again after growing pauses, until they are real or the settling
/// time has passed, within the call's deadline. Elements outside a page are asked once.
class PageSettling {
 public:
  PageSettling(Connections& connections, NodeMemory& memory) : connections_(connections), memory_(memory) {}

  /// Asks again what page elements answered with placeholders in their looks, until every answer
  /// is real. What stays a placeholder is taken as it is: no place, no attributes.
  void settlePlaceholders(std::span<const Element> elements, std::vector<InspectAnswers>& answers, Deadline limit);
  /// Asks again the texts of a Gecko page that hold only the U+FFFC of their children, until the
  /// application has shown, with one text of characters of its own, that its cache is filled.
  /// Answers the elements of earlier calls whose texts of marks alone were taken before that and,
  /// asked again once it has, turn out to hold characters of their own: their children were read
  /// without them.
  std::vector<Element> settleTexts(std::span<const Element> elements, std::vector<std::optional<std::string>>& texts,
                                   Deadline limit);
  /// Where code points `start` to `end` of a container's text lie; a page element's placeholder is
  /// asked for again. The placeholders of one application met under one `limit`, the questions of
  /// one call, share one settling time: once it has passed, the application has shown that it does
  /// not place those characters yet, and the rest are taken as they come, leaving the call the time
  /// for its other questions.
  std::optional<std::array<std::int32_t, 4>> rangeExtents(const Element& container, int start, int end, Deadline limit);

 private:
  /// The end of the range whose box says where a run lies (see `placedRunEnd`).
  int placedEndOf(const Element& run) const;

  Connections& connections_;
  NodeMemory& memory_;
  /// Of an application that has not yet shown its cache filled, the elements whose texts of marks
  /// alone were taken as they came, to be asked again once it has.
  std::vector<Element> takenInDoubt(const std::string& busName, Deadline limit);
  ForgetfulSet<Element> textsInDoubt_{maximumRememberedNodes};

  /// The applications that have given the text of a page element with characters of its own.
  ForgetfulSet<std::string> textsFilled_{maximumRememberedNodes};

  /// The settling time of an application's range placeholders under the limit of one call.
  struct RangeSettling {
    Deadline::Clock::time_point call;
    Deadline settled;
  };
  /// The settling time that the placeholders of `busName` share under `limit`, begun by the first.
  Deadline rangeSettlingOf(const std::string& busName, Deadline limit);
  ForgetfulMap<std::string, RangeSettling> rangeSettlings_{maximumRememberedNodes};
};

}  // namespace tessaryn::desktop::atspi
