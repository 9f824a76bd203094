#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// Why a sample was taken.
enum class ActivityCaptureCause { content, navigation, interaction, settledResult, sustainedWork };
BOOST_DESCRIBE_ENUM(ActivityCaptureCause, content, navigation, interaction, settledResult, sustainedWork)

}  // namespace tessaryn
