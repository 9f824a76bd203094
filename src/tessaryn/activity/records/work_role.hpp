#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// The part a statement plays in the user's work. Work contexts use only `request` and
/// `question`; diary facts, daily facts and search details use the others.
enum class ActivityWorkRole { request, question, navigation, attempt, stateChange, report, decision, blocker };
BOOST_DESCRIBE_ENUM(ActivityWorkRole, request, question, navigation, attempt, stateChange, report, decision, blocker)

}  // namespace tessaryn
