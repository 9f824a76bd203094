#pragma once

#include <boost/describe.hpp>
#include <map>
#include <optional>
#include <string>

#include "tessaryn/activity/search/search_page.hpp"
#include "tessaryn/library/model/transcript_search_response.hpp"

namespace tessaryn {

/// The answer of a search across the library, one group per source. A group that failed is absent
/// and reports its message in `errors` under its own key; `errors` is required on decoding.
struct LibrarySearchResponse {
  std::optional<TranscriptSearchResponse> transcripts;
  std::optional<ActivitySearchPage> activity;
  std::map<std::string, std::string> errors;

  bool operator==(const LibrarySearchResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(LibrarySearchResponse, (), (transcripts, activity, errors))

}  // namespace tessaryn
