#include "tessaryn/foundation/text/query_items.hpp"

#include "tessaryn/foundation/text/percent_encoding.hpp"

namespace tessaryn {
namespace {

QueryItem decodeItem(std::string_view piece) {
  const std::size_t equals = piece.find('=');
  if (equals == std::string_view::npos) return {percentDecoded(piece), std::nullopt};
  return {percentDecoded(piece.substr(0, equals)), percentDecoded(piece.substr(equals + 1))};
}

}  // namespace

std::vector<QueryItem> decodeQueryItems(std::string_view encodedQuery) {
  std::vector<QueryItem> items;
  if (encodedQuery.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t ampersand = encodedQuery.find('&', start);
    items.push_back(decodeItem(encodedQuery.substr(start, ampersand - start)));
    if (ampersand == std::string_view::npos) return items;
    start = ampersand + 1;
  }
}

std::string encodeQueryItems(const std::vector<QueryItem>& items) {
  std::string query;
  for (std::size_t index = 0; index < items.size(); ++index) {
    const QueryItem& item = items[index];
    if (index > 0) query.push_back('&');
    query.append(percentEncoded(item.name, UrlPart::queryItem));
    if (item.value) {
      query.push_back('=');
      query.append(percentEncoded(*item.value, UrlPart::queryItem));
    }
  }
  return query;
}

}  // namespace tessaryn
