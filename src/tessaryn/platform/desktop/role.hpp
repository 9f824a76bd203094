#pragma once

#include "tessaryn/activity/text/interface_role.hpp"

namespace tessaryn::desktop {

/// The desktop reports roles in the form that the capture rules compare.
using Role = ActivityRole;
using Subrole = ActivitySubrole;
using tessaryn::roleName;
using tessaryn::subroleName;

}  // namespace tessaryn::desktop
