#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"

namespace tessaryn::desktop::atspi {

AnsweredReference referenceIn(Connections& connections, const Element& asked,
                              const std::optional<bus::ObjectReference>& reference) {
  if (!reference || reference->path == nullPath || reference->busName.empty()) return {};
  if (!connections.isNameOf(asked.busName, reference->busName)) return {.element = std::nullopt, .foreign = true};
  return {.element = Element{asked.busName, reference->path}, .foreign = false};
}

std::optional<Element> ownElementOf(Connections& connections, const Element& asked,
                                    const std::optional<bus::ObjectReference>& reference) {
  return referenceIn(connections, asked, reference).element;
}

std::vector<Element> ownElementsOf(Connections& connections, const Element& asked,
                                   const std::vector<bus::ObjectReference>& references) {
  std::vector<Element> elements;
  elements.reserve(references.size());
  for (const auto& reference : references) {
    if (auto element = ownElementOf(connections, asked, reference)) elements.push_back(std::move(*element));
  }
  return elements;
}

std::optional<std::vector<Element>> ownElementsAnswered(Connections& connections, const Element& asked,
                                                        const bus::CallBatch& batch,
                                                        const std::vector<std::size_t>& calls) {
  std::vector<Element> elements;
  elements.reserve(calls.size());
  for (const auto call : calls) {
    auto element = ownElementOf(connections, asked, batch.reply(call).readReference());
    if (!element) return std::nullopt;
    elements.push_back(std::move(*element));
  }
  return elements;
}

}  // namespace tessaryn::desktop::atspi
