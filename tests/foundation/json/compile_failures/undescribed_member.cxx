// Must not compile: `notes` is a member of the record but missing from its describe line.
#include <optional>
#include <string>

#include "tessaryn/foundation/json/coding.hpp"

struct Entry {
  int count = 0;
  std::optional<std::string> notes;
  std::string title;
};
BOOST_DESCRIBE_STRUCT(Entry, (), (count, title))

int main() { return static_cast<int>(tessaryn::json::encode(Entry{}).size()); }
