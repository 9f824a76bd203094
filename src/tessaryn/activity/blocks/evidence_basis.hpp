#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// How a statement was observed: visible on screen, typed as a draft, carried by the clipboard, or
/// an interaction that was seen.
enum class ActivityEvidenceBasis { visibleMaterial, draft, clipboard, observedInteraction };
BOOST_DESCRIBE_ENUM(ActivityEvidenceBasis, visibleMaterial, draft, clipboard, observedInteraction)

}  // namespace tessaryn
