#include "tessaryn/library/speakers/naming/speaker_order.hpp"

#include <string_view>

namespace tessaryn {
namespace {

std::string_view payloadOf(const Speaker& speaker) {
  if (const auto* anonymous = std::get_if<speaker::Anonymous>(&speaker)) return anonymous->_0;
  if (const auto* named = std::get_if<speaker::Named>(&speaker)) return named->_0;
  return {};
}

}  // namespace

bool SpeakerOrder::operator()(const Speaker& first, const Speaker& second) const {
  if (first.index() != second.index()) return first.index() < second.index();
  return payloadOf(first) < payloadOf(second);
}

}  // namespace tessaryn
