#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn {

/// One name and value of a URL query. The value is absent for an item written without "=" ("?a"),
/// and empty for one written with nothing after it ("?a=").
struct QueryItem {
  std::string name;
  std::optional<std::string> value;

  bool operator==(const QueryItem&) const = default;
};

/// The items of a query as it stands in a URL (without the "?"), split at "&", each name and value
/// percent-decoded. A "+" is a plus, not a space. An empty query has no items; otherwise an empty
/// piece between two "&" is an item with an empty name and no value.
std::vector<QueryItem> decodeQueryItems(std::string_view encodedQuery);

/// The query text of the items, percent-encoding "&", "=", "#" and what a query may not hold.
std::string encodeQueryItems(const std::vector<QueryItem>& items);

}  // namespace tessaryn
