#pragma once

#include <string>
#include <vector>

#include "tessaryn/activity/blocks/retained_detail.hpp"

/// The texts that stand for a period when no model wrote them: a title naming its applications and
/// an overview quoting up to four retained details spread over the period.
namespace tessaryn::ActivityRetainedOverview {

inline constexpr std::int64_t maximumTextCharacters = 1200;

/// "Activity in " and the first 4 distinct names in code-point order, joined with ", ".
std::string title(const std::vector<std::string>& appNames);

/// "Captured content:" and one "• " line for each of up to four details: first, last, a third and
/// two thirds of the way in, preferring details seen in observations not shown yet, then in order;
/// the middle one dropped while the text passes 1200 characters and more than two are left.
/// Without details, the title and a sentence saying that none passed the local source checks.
std::string text(const std::vector<ActivityRetainedDetail>& details, const std::vector<std::string>& appNames);

}  // namespace tessaryn::ActivityRetainedOverview
