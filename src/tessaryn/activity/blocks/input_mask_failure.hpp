#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// Why the input fields of a window could not all be found for masking before OCR.
enum class ActivityInputMaskFailure {
  nodeBudget,
  timeBudget,
  unknownRole,
  missingBounds,
  unreadablePage,
  incompleteChildren,
  emptyTree,
  windowChanged,
};
BOOST_DESCRIBE_ENUM(ActivityInputMaskFailure, nodeBudget, timeBudget, unknownRole, missingBounds, unreadablePage,
                    incompleteChildren, emptyTree, windowChanged)

}  // namespace tessaryn
