#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/records/work_context.hpp"

/// The requests and questions, typically prompts to an assistant, that were visible in the main
/// text of captured windows: what the user was trying to get done.
namespace tessaryn::ActivityWorkContexts {

/// `request` for a visible request ("Please…", "Can you…", "Let's…", "I want to…"), `question` for
/// a visible question ("Why…?", "How…?", "Should…?"), nothing otherwise: also nothing for a line
/// shorter than 20 or longer than 900 characters, a code fence, a cut-off line, prompt scaffolding,
/// interface noise, a sentence that stops on "and" or "the", and a description such as "Lets the
/// user choose". The text is taken as given, untrimmed.
std::optional<ActivityWorkRole> visibleRequestRole(std::string_view text);

/// The work contexts of the observations, in order of creation and at most 32: one per line of a
/// complete, unlimited capture's main Accessibility blocks that is a visible request or question,
/// in the same application, window and document; a line seen again extends its context with the
/// later time and the further observation and block (the 8 that sort last of each).
std::vector<ActivityWorkContext> contexts(const std::vector<ActivityObservation>& observations);

}  // namespace tessaryn::ActivityWorkContexts
