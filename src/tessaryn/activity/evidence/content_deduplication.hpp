#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/activity/blocks/retained_detail.hpp"
#include "tessaryn/activity/evidence/observation_evidence.hpp"
#include "tessaryn/activity/records/observation.hpp"

/// When two excerpt candidates come from the same source, and when one only repeats the other.
/// Apart from identical wording, a candidate is found to repeat another only when both are test
/// or validation status lines.
namespace tessaryn::ActivityContentDeduplication {

/// A candidate with the two forms of its text that comparisons read.
struct Prepared {
  ActivityExcerptCandidate candidate;
  std::vector<std::string> words{};  ///< `words` of the detail text.
  std::string wording{};             ///< The detail text with each run of white space one space, trimmed.

  static Prepared of(ActivityExcerptCandidate candidate);
};

/// Which of two prepared candidates stays when one repeats the other.
enum class Survivor { first = 0, second = 1 };

/// The lower-cased text cut at every character that is not a letter, mark or digit, empty pieces
/// dropped, duplicates kept.
std::vector<std::string> words(std::string_view text);

/// The code spans (between backquotes), hashtags and path-like tokens, as written.
std::set<std::string> specialTokens(std::string_view text);

/// "successful validation" for a passing check; "3 failed" or "12 passed" for a line made of
/// validation words that counts tests; nothing for any other line.
std::optional<std::string> validationWording(std::string_view text);

/// The candidate that describes where a detail was seen: its subject (the detail's own, else its
/// document attribution among the cited observations) cut to 80 characters, the first cited
/// observation's app name cut to 60 and bundle ID, and the detail's document as window. Its `id`
/// is empty; callers number candidates.
ActivityExcerptCandidate excerptCandidate(const ActivityRetainedDetail& detail,
                                          const std::vector<ActivityObservation>& observations);
ActivityExcerptCandidate excerptCandidate(const ActivityRetainedDetail& detail,
                                          const ActivityObservationRefs& observations);

/// The same application, subject and evidence kind, and either a shared observation or, for
/// visible content, the same non-empty window (document) with a non-empty subject.
bool isSameSource(const ActivityExcerptCandidate& first, const ActivityExcerptCandidate& second);

/// Two validation lines of which the first says everything that the second says.
bool compatibleValidationLines(const std::vector<std::string>& first, const std::vector<std::string>& second);

/// Which one stays when one of two candidates of the same source repeats the other: the first for
/// identical wording; else the longer of two validation lines that state the same result.
std::optional<Survivor> redundancy(const Prepared& first, const Prepared& second);

}  // namespace tessaryn::ActivityContentDeduplication
