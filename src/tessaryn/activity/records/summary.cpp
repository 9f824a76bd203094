#include "tessaryn/activity/records/summary.hpp"

#include <utility>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {

ActivitySummary ActivitySummary::make(std::string_view title, std::string_view text, std::string_view category,
                                      std::string model, Date generatedAt,
                                      std::optional<ActivitySummaryDetails> details,
                                      std::optional<ActivitySummaryProcessing> processing) {
  ActivitySummary summary;
  summary.title = characterPrefix(title, maximumTitleCharacters, maximumTitleBytes);
  summary.text = characterPrefix(text, maximumTextCharacters, maximumTextBytes);
  summary.category = characterPrefix(category, maximumCategoryCharacters);
  summary.model = std::move(model);
  summary.generatedAt = generatedAt;
  summary.details = std::move(details);
  summary.processing = std::move(processing);
  return summary;
}

}  // namespace tessaryn
