#pragma once

#include <string_view>

/// Whether a captured sentence is worth keeping in a person's work history. A kept statement must
/// make sense on its own when read weeks later, away from the window it was seen in: a whole
/// sentence that says something about the work, not a fragment cut from a longer one, an
/// interface label, a progress line or a claim that something works without saying what.
namespace tessaryn::ActivityFactualChecks {

/// After one leading "Captured statement: " or "The document states that " is removed: true for a
/// compact work status, false for a bare status line, and otherwise true for a self-contained
/// sentence. Self-contained means one line of at least three words (eight characters in a script
/// written without spaces) that does not start as the continuation of an earlier sentence (a
/// lower-case "and", "or", "but", "nor", "which" or "whereas"), does not stop short (on a comma,
/// colon, dash, "…" or a word such as "the", "to" or "because"), and either ends with a sentence
/// mark or is long enough (six words) not to be an interface label.
bool isRetainableStatement(std::string_view text);

/// A short (at most twelve words) statement of work done or to do, on one line and not a
/// question: it starts with a work verb ("ran", "fixed", "add", "verify"...) and ends on what was
/// worked on or how it went ("the flaky upload test", "locally"); or it reports a build, test,
/// import, export, deployment, migration, validation or review ending in an outcome ("The
/// deployment to staging succeeded."); or it gives a count of tests ("Ran 42 tests", "12 passed").
bool isCompactWorkStatus(std::string_view text);

}  // namespace tessaryn::ActivityFactualChecks
