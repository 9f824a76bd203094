#pragma once

#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/toolkit_facts.hpp"

namespace tessaryn::desktop::atspi {

/// What a reader must know of a toolkit (see `ToolkitFacts`), from the name and version that an
/// application gives of it.
ToolkitFacts toolkitFactsOf(const NodeMemory::Toolkit& toolkit);

}  // namespace tessaryn::desktop::atspi
