#include "tessaryn/platform/desktop/linux/atspi/page_settling.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"

namespace tessaryn::desktop::atspi {

namespace {

std::optional<std::uint32_t> roleAnswered(const InspectAnswers& answers) {
  return answers.knownRole ? answers.knownRole : answers.role.readUint32();
}

// Whether the answers about an element are placeholders (see `placeholderSettleSeconds`). Only the
// attributes of roles that they decide count: other roles may well have none. A node that Gecko never
// places, such as an empty anchor (`<a name="x"></a>`), answers the placeholder's extents for good;
// its attributes, which a cache not yet filled leaves empty, tell that answer for a real one.
bool holdsPlaceholder(const Element& element, const InspectAnswers& answers) {
  if (element.isTextRun()) return isPlaceholderRange(answers.extents.readFourInt32());
  const auto attributes = answers.attributesAsked ? answers.attributes.readStringMap() : std::nullopt;
  const bool attributesGiven = attributes && !attributes->empty();
  if (isPlaceholderExtents(answers.extents.readInt32Quad())) return !attributesGiven;
  const auto role = roleAnswered(answers);
  if (!answers.attributesAsked || !role || !decidedByAttributes(*role)) return false;
  return attributes && attributes->empty();
}

// Whether a text holds anything besides the U+FFFC of its children: Gecko's placeholder for a text
// leaves out all of the element's own characters.
bool hasOwnText(const std::optional<std::string>& text) {
  constexpr std::string_view object = "\xEF\xBF\xBC";
  if (!text) return false;
  for (std::size_t at = 0; at < text->size(); at += object.size()) {
    if (text->compare(at, object.size(), object) != 0) return true;
  }
  return false;
}

}  // namespace

int PageSettling::placedEndOf(const Element& run) const {
  return placedRunEnd(memory_.rememberedRunText(run.container()), run.runStart, run.runEnd);
}

// Asks again, after a growing pause, what page elements answered with placeholders, until every
// answer is real, the settling time has passed or the deadline comes. What stays a placeholder is
// taken as it is: no place, no attributes. The attributes are asked again with the places, since
// they tell a node that is never placed from one whose answers are not ready.
void PageSettling::settlePlaceholders(std::span<const Element> elements, std::vector<InspectAnswers>& answers,
                                      Deadline limit) {
  std::vector<std::size_t> unsettled;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    const auto role = element.isTextRun() ? std::nullopt : roleAnswered(answers[index]);
    if (memory_.isPageNode(element.container(), role) && holdsPlaceholder(element, answers[index])) {
      unsettled.push_back(index);
    }
  }
  const Deadline settled = Deadline::after(std::min(placeholderSettleSeconds, limit.remainingSeconds()));
  for (double pause = firstPlaceholderPause; !unsettled.empty() && !settled.hasPassed(); pause *= 2) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause, settled.remainingSeconds())));
    bus::CallBatch again(*connections_.accessibilityBus());
    struct Calls {
      std::size_t states, attributes, extents;
    };
    std::vector<Calls> calls;
    calls.reserve(unsettled.size());
    for (const auto index : unsettled) {
      const Element& element = elements[index];
      const Element container = element.container();
      const auto extents = element.isTextRun()
                               ? callRangeExtents(again, container, element.runStart, placedEndOf(element))
                               : callExtents(again, element);
      // The attributes tell a place that stays the placeholder for good (see `holdsPlaceholder`).
      const auto attributes = element.isTextRun() ? bus::CallBatch::noCall : callAttributes(again, element);
      calls.push_back({callStates(again, container), attributes, extents});
    }
    again.wait(limit);
    std::vector<std::size_t> still;
    for (std::size_t at = 0; at < unsettled.size(); ++at) {
      auto& answer = answers[unsettled[at]];
      // A question left unanswered keeps its first answer.
      if (const auto& states = again.reply(calls[at].states)) answer.states = states;
      if (const auto& attributes = again.reply(calls[at].attributes)) {
        answer.attributes = attributes;
        answer.attributesAsked = true;
      }
      if (const auto& extents = again.reply(calls[at].extents)) answer.extents = extents;
      if (holdsPlaceholder(elements[unsettled[at]], answer)) still.push_back(unsettled[at]);
    }
    unsettled = std::move(still);
  }
}

// Until a Gecko application has given the text of a page element with characters of its own, it may
// be answering from a cache not yet filled, whose placeholder holds only the U+FFFC of the children:
// such texts are asked again after a growing pause, until they hold characters of their own or the
// settling time passes. An answer with characters of its own shows the cache filled; the texts
// asked again after that are taken as they come. Texts still in doubt when the settling time has
// passed are taken as they are, and asked again once the application has shown its cache filled.
std::vector<Element> PageSettling::settleTexts(std::span<const Element> elements,
                                               std::vector<std::optional<std::string>>& texts, Deadline limit) {
  std::vector<std::size_t> doubtful;
  bool filled = false;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (!texts[index] || textsFilled_.contains(element.busName) || !memory_.isPageNode(element, std::nullopt) ||
        !memory_.isGecko(element.busName, limit)) {
      continue;
    }
    if (hasOwnText(texts[index])) {
      filled = true;
    } else {
      doubtful.push_back(index);
    }
  }
  const Deadline settled = Deadline::after(std::min(placeholderSettleSeconds, limit.remainingSeconds()));
  for (double pause = firstPlaceholderPause; !doubtful.empty() && !settled.hasPassed(); pause *= 2) {
    const bool lastRound = filled;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause, settled.remainingSeconds())));
    bus::CallBatch again(*connections_.accessibilityBus());
    std::vector<std::size_t> calls;
    calls.reserve(doubtful.size());
    for (const auto index : doubtful) calls.push_back(callText(again, elements[index], 0, -1));
    again.wait(limit);
    std::vector<std::size_t> still;
    for (std::size_t at = 0; at < doubtful.size(); ++at) {
      if (auto text = again.reply(calls[at]).readString()) texts[doubtful[at]] = std::move(text);
      if (hasOwnText(texts[doubtful[at]])) {
        filled = true;
      } else {
        still.push_back(doubtful[at]);
      }
    }
    doubtful = std::move(still);
    if (lastRound) break;
  }
  if (!filled) {
    for (const auto index : doubtful) textsInDoubt_.remember(elements[index]);
    return {};
  }
  std::vector<Element> taken;
  for (const auto& element : elements) {
    if (textsFilled_.contains(element.busName)) continue;
    textsFilled_.remember(element.busName);
    auto early = takenInDoubt(element.busName, limit);
    taken.insert(taken.end(), early.begin(), early.end());
  }
  return taken;
}

// The texts taken in doubt of an application now shown filled, asked again in one batch: those
// that hold characters of their own now were placeholders.
std::vector<Element> PageSettling::takenInDoubt(const std::string& busName, Deadline limit) {
  std::vector<Element> doubted;
  textsInDoubt_.forgetIf([&](const Element& element) {
    if (element.busName != busName) return false;
    doubted.push_back(element);
    return true;
  });
  if (doubted.empty()) return {};
  bus::CallBatch again(*connections_.accessibilityBus());
  std::vector<std::size_t> calls;
  calls.reserve(doubted.size());
  for (const auto& element : doubted) calls.push_back(callText(again, element, 0, -1));
  again.wait(limit);
  std::vector<Element> placeholders;
  for (std::size_t at = 0; at < doubted.size(); ++at) {
    if (hasOwnText(again.reply(calls[at]).readString())) placeholders.push_back(doubted[at]);
  }
  return placeholders;
}

// Where code points `start` to `end` of a container's text lie; a page element's placeholder is
// asked for again (see `placeholderSettleSeconds`), within the settling time that the call's other
// placeholders of the application share. A browser that has not laid a page out for assistive
// technology answers each of its characters with a box of no size: with a settling time of their
// own, a few characters of a text cut by the window would spend the whole of a call's limit, and
// the other texts of the call would go without answers.
std::optional<std::array<std::int32_t, 4>> PageSettling::rangeExtents(const Element& container, int start, int end,
                                                                      Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const auto ask = [&] {
    bus::CallBatch batch(*bus);
    const auto call = callRangeExtents(batch, container, start, end);
    batch.wait(limit);
    return batch.reply(call).readFourInt32();
  };
  auto extents = ask();
  if (!isPlaceholderRange(extents) || !memory_.isPageNode(container, std::nullopt)) return extents;
  const Deadline settled = rangeSettlingOf(container.busName, limit);
  for (double pause = firstPlaceholderPause; isPlaceholderRange(extents) && !settled.hasPassed(); pause *= 2) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause, settled.remainingSeconds())));
    extents = ask();
  }
  return extents;
}

// The first placeholder of an application under a limit begins the settling time, which the
// others under the same limit share.
Deadline PageSettling::rangeSettlingOf(const std::string& busName, Deadline limit) {
  const auto* found = rangeSettlings_.find(busName);
  if (found != nullptr && found->call == limit.timePoint()) return found->settled;
  const Deadline settled = Deadline::after(std::min(placeholderSettleSeconds, limit.remainingSeconds()));
  rangeSettlings_.remember(busName, RangeSettling{limit.timePoint(), settled});
  return settled;
}

}  // namespace tessaryn::desktop::atspi
