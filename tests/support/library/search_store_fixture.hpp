#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn::testing {

/// The identifier written as `text`; throws for a text that is not one.
Uuid fixtureUuid(std::string_view text);

/// A transcript of one passage per text, as the search tests index it.
Transcript transcriptOfPassages(const Uuid& id, std::string title, const std::vector<std::string>& passages);

/// Writes `transcript` as the document that the transcript store keeps below `storeRoot`.
void storeTranscript(const std::filesystem::path& storeRoot, const Transcript& transcript);

}  // namespace tessaryn::testing
