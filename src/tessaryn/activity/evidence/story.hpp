#pragma once

#include <string>
#include <string_view>

/// How statements are told as the story of a period: without their attribution, only when they may
/// stand as a story line, and under one of eight facet headings.
namespace tessaryn::ActivityStory {

/// The trimmed statement without one leading "Captured statement: ", "The document states that ",
/// "Visible request (author unverified): " or "Visible question (author unverified): "; what
/// follows the prefix is not trimmed again.
std::string_view statementText(std::string_view text);

/// A retainable, useful statement that is no boilerplate, no permission prompt of an assistant and
/// no remark about the question itself.
bool isStoryStatement(std::string_view text);

/// "Open / next", "Question / goal", "Reason / tradeoff", "Choice / direction", "Constraint /
/// blocker", "Consideration", "Reported development" or "Context".
std::string_view facet(std::string_view text);

}  // namespace tessaryn::ActivityStory
