#pragma once

// Reading the window that a test serves on the accessibility bus from this very process, as the
// recorder reads the application in front.

#include <string>

#include "support/desktop/bus_page_application.hpp"
#include "tessaryn/capture/text_reader.hpp"

namespace tessaryn::testing {

/// The served application (node `applicationNode`) and its window (node `windowNode`) in front,
/// named `name` and allowed under `identifier`, read once by a desktop that has read nothing yet.
ActivityReadResult readServedWindow(BusPageApplication& page, const std::string& identifier, const std::string& name,
                                    int applicationNode = 0, int windowNode = 1);

}  // namespace tessaryn::testing
