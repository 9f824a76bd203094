#include "tessaryn/activity/search/search_detail.hpp"

#include <algorithm>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

template <class T>
std::vector<T> firstEntries(std::vector<T> entries, std::size_t count) {
  if (entries.size() > count) entries.resize(count);
  return entries;
}

}  // namespace

ActivitySearchDetail ActivitySearchDetail::make(std::int64_t id, std::string_view text, std::optional<Uuid> periodID,
                                                std::vector<Uuid> captureIDs, std::vector<std::string> appIDs,
                                                std::vector<std::string> appNames, std::optional<Date> observedAt,
                                                std::optional<std::string> topic, std::int64_t textLimit) {
  const auto textCharacters = static_cast<std::size_t>(std::clamp<std::int64_t>(textLimit, 0, maximumTextCharacters));
  ActivitySearchDetail detail;
  detail.id = id;
  detail.text = std::string(characterPrefix(text, textCharacters));
  detail.periodID = periodID;
  detail.captureIDs = firstEntries(std::move(captureIDs), maximumListEntries);
  detail.appIDs = firstEntries(std::move(appIDs), maximumListEntries);
  detail.appNames = firstEntries(std::move(appNames), maximumListEntries);
  detail.observedAt = observedAt;
  if (topic) detail.topic = std::string(characterPrefix(*topic, maximumTopicCharacters));
  return detail;
}

}  // namespace tessaryn
