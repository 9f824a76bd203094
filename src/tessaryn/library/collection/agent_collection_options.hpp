#pragma once

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/chats/codex/codex_transcript_reader.hpp"

namespace tessaryn {

/// What a collection run and the metadata refresh take from outside; tests replace each.
struct AgentCollectionOptions {
  const Clock* clock = &systemClock();
  const VolumeSpace* space = &systemVolumeSpace();
  /// The home folder of "~" in configured paths, and the folders of Copilot discovery.
  Environment environment = Environment::ofProcess();
  TimeZone timeZone = TimeZone::local();
  CodexExportOptions codex;
};

}  // namespace tessaryn
