#include "tessaryn/platform/desktop/linux/atspi/string_attributes.hpp"

#include <algorithm>
#include <cstdint>
#include <ranges>
#include <utility>

#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

std::optional<std::string> urlOf(const bus::Message& reply) {
  const auto attributes = reply.readStringMap();
  if (!attributes) return std::nullopt;
  // Firefox names the address "DocURL", Chromium "URI".
  for (const char* key : {"DocURL", "URI"}) {
    const auto found = attributes->find(key);
    if (found != attributes->end() && !found->second.empty()) return found->second;
  }
  return std::nullopt;
}

// Whether a text read with one code point more than is read at once holds that one.
bool isLongerThanRead(const std::string& text) {
  const auto most = static_cast<std::size_t>(longestTextRead);
  return text.size() > most && codePointCount(text) > most;
}

std::uint64_t bytesOf(const std::optional<std::string>& text) { return text ? text->size() : 0; }

// The elements whose attribute was asked, by their calls.
auto askedOf(const std::vector<std::size_t>& calls) {
  const auto asked = [&calls](std::size_t index) { return calls[index] != bus::CallBatch::noCall; };
  return std::views::iota(std::size_t{0}, calls.size()) | std::views::filter(asked);
}

// Queues the question for one element's attribute; `noCall` for what a text run does not have.
std::size_t callAttribute(bus::CallBatch& batch, const Element& element, StringAttribute attribute,
                          std::optional<int> valueEnd) {
  const bool run = element.isTextRun();
  switch (attribute) {
    case StringAttribute::title:
      return run ? bus::CallBatch::noCall : callProperty(batch, element, accessibleInterface, "Name");
    case StringAttribute::description:
      return run ? bus::CallBatch::noCall : callProperty(batch, element, accessibleInterface, "Description");
    case StringAttribute::value: {
      const auto target = textTargetOf(element);
      return callText(batch, target.container, target.start, valueEnd.value_or(-1));
    }
    case StringAttribute::url:
      return run ? bus::CallBatch::noCall : callDocumentAttributes(batch, element);
  }
  return bus::CallBatch::noCall;
}

// One element's attribute from its answer; `padded` for the value of an application that pads.
std::optional<std::string> attributeAnswered(const bus::Message& reply, StringAttribute attribute, bool padded) {
  switch (attribute) {
    case StringAttribute::title:
    case StringAttribute::description:
      // A name comes as one string, which the bus brings whole; one too long to keep is not copied.
      return reply.readVariantString(longestTextRead);
    case StringAttribute::value: {
      auto value = textWithoutObjects(reply, padded);
      if (value && isLongerThanRead(*value)) value.reset();
      return value;
    }
    case StringAttribute::url:
      return urlOf(reply);
  }
  return std::nullopt;
}

// Whether a read of an element's value asked up to a bound rather than to the end of its text.
bool readPastBound(const Element& element, std::optional<int> end) {
  const auto target = textTargetOf(element);
  return target.end < 0 && end == boundedEnd(target, longestTextRead + 1);
}

}  // namespace

// Where each read of a value ends: one code point more than is read at once, which tells a text
// that goes on past it. A Gecko text whose end is not known is measured first, in one batch; one
// that cannot be measured is read to its end.
std::vector<std::optional<int>> StringAttributes::valueEnds(std::span<const Element> elements) {
  std::vector<std::optional<int>> ends(elements.size());
  bus::CallBatch counts(*connections_.accessibilityBus());
  std::vector<std::size_t> calls(elements.size(), bus::CallBatch::noCall);
  const Deadline limit = connections_.deadline();
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto target = textTargetOf(elements[index]);
    if (mustMeasureBeforeBoundedRead(target, memory_.isGecko(target.container.busName, limit))) {
      calls[index] = callProperty(counts, target.container, textInterface, "CharacterCount");
    } else {
      ends[index] = boundedEnd(target, longestTextRead + 1);
    }
  }
  if (std::ranges::all_of(calls, [](std::size_t call) { return call == bus::CallBatch::noCall; })) return ends;
  counts.wait(limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (calls[index] == bus::CallBatch::noCall) continue;
    const auto count = counts.reply(calls[index]).readVariantInt32();
    if (!count || *count < 0) continue;
    const auto target = textTargetOf(elements[index]);
    ends[index] = std::min(*count, boundedEnd(target, longestTextRead + 1));
  }
  return ends;
}

// The values whose read past a bound answered the empty text, as LibreOffice answers any range that
// ends past a text's length, measured in one batch and those that count characters read again to
// their count in another. One that counts characters and still answers none has no value.
void StringAttributes::readAgainToCounts(std::span<const Element> elements, const std::vector<std::size_t>& emptied,
                                         std::vector<std::optional<std::string>>& values) {
  if (emptied.empty()) return;
  const Deadline limit = connections_.deadline();
  bus::CallBatch counts(*connections_.accessibilityBus());
  std::vector<std::size_t> countCalls;
  countCalls.reserve(emptied.size());
  for (const auto index : emptied) {
    countCalls.push_back(
        callProperty(counts, textTargetOf(elements[index]).container, textInterface, "CharacterCount"));
  }
  counts.wait(limit);
  bus::CallBatch again(*connections_.accessibilityBus());
  std::vector<std::size_t> textCalls(emptied.size(), bus::CallBatch::noCall);
  for (std::size_t at = 0; at < emptied.size(); ++at) {
    const auto count = counts.reply(countCalls[at]).readVariantInt32();
    if (!count || *count <= 0) continue;
    const auto target = textTargetOf(elements[emptied[at]]);
    if (*count <= target.start) continue;
    textCalls[at] =
        callText(again, target.container, target.start, std::min(*count, boundedEnd(target, longestTextRead + 1)));
    values[emptied[at]].reset();
  }
  again.wait(limit);
  for (std::size_t at = 0; at < emptied.size(); ++at) {
    if (textCalls[at] == bus::CallBatch::noCall) continue;
    const auto& reply = again.reply(textCalls[at]);
    const auto raw = reply.readString();
    if (!raw || raw->empty()) continue;
    values[emptied[at]] =
        attributeAnswered(reply, StringAttribute::value, memory_.isGecko(elements[emptied[at]].busName, limit));
  }
}

std::vector<std::optional<std::string>> StringAttributes::of(std::span<const Element> elements,
                                                             StringAttribute attribute) {
  std::vector<std::optional<std::string>> values(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return values;
  const bool isValue = attribute == StringAttribute::value;
  const std::vector<std::optional<int>> ends =
      isValue ? valueEnds(elements) : std::vector<std::optional<int>>(elements.size());
  bus::CallBatch batch(*bus);
  std::vector<std::size_t> calls;
  calls.reserve(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    calls.push_back(callAttribute(batch, elements[index], attribute, ends[index]));
  }
  const Deadline limit = connections_.deadline();
  batch.wait(limit);
  std::vector<std::size_t> emptied;
  const auto copyValue = [&](std::size_t index) {
    const auto& reply = batch.reply(calls[index]);
    const bool padded = isValue && memory_.isGecko(elements[index].busName, limit);
    values[index] = attributeAnswered(reply, attribute, padded);
    if (isValue && readPastBound(elements[index], ends[index]) && reply.readString() == std::string()) {
      emptied.push_back(index);
    }
    return bus::CallBatch::Copied{.bytes = bytesOf(values[index]), .calls = std::views::single(calls[index])};
  };
  // Once memory passes its bound, the values still in their answers are left unread.
  batch.copyInTurn(askedOf(calls), copyValue);
  readAgainToCounts(elements, emptied, values);
  return values;
}

}  // namespace tessaryn::desktop::atspi
