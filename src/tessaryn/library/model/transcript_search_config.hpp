#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

namespace tessaryn {

/// The user's settings of the local search add-on: the `transcriptSearch` group of the settings
/// file. The first three flags go to the add-on with every request.
struct TranscriptSearchConfig {
  bool enabled = false;
  bool agentAccess = false;  ///< AI agents may search transcripts.
  bool indexTools = false;   ///< Tool payloads of imported chats are indexed too.
  bool automaticIndexing = false;
  std::optional<bool> automaticCompaction;
  std::optional<std::string> nodePath;    ///< A runtime to use instead of the add-on's own.
  std::optional<std::string> modulePath;  ///< A search package folder to use instead of the add-on's.

  bool operator==(const TranscriptSearchConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSearchConfig, (),
                      (enabled, agentAccess, indexTools, automaticIndexing, automaticCompaction, nodePath, modulePath))

}  // namespace tessaryn
