#pragma once

// Windows built in the in-memory desktop for the reader's tests, and what the tests look for in a
// read.

#include <algorithm>
#include <string>
#include <vector>

#include "support/desktop/memory_desktop.hpp"
#include "support/present.hpp"
#include "tessaryn/capture/text_reader.hpp"

namespace tessaryn::testing {

// Sentences that read as body text, each long enough to count as substantive on its own.
inline constexpr const char* firstSentence =
    "The quarterly report shows that revenue grew by twelve percent over the previous year.";
inline constexpr const char* secondSentence =
    "Most of the growth came from the new subscription plans that were launched in the spring.";

inline constexpr desktop::Rect windowFrame{0, 0, 1000, 800};

/// One application with one focused window, in front, allowed by the preferences.
struct MemoryApplication {
  explicit MemoryApplication(std::optional<std::string> bundleID = "org.example.Notes", int pid = 4242)
      : pid(pid), identifier(bundleID) {
    application = desktop.addApplication(pid, bundleID, "Notes");
    window = desktop.add(application, {.role = desktop::Role::window, .title = "Notes window", .frame = windowFrame});
    desktop.setFocusedWindow(application, window);
    desktop.setFrontApplication(pid);
    if (bundleID) preferences.allowedAppIDs.push_back(*bundleID);
  }

  desktop::FrontApplication front() { return present(desktop.frontApplication()); }

  desktop::Element label(const desktop::Element& parent, std::string text, desktop::Rect frame) {
    return desktop.add(parent, {.role = desktop::Role::staticText, .value = std::move(text), .frame = frame});
  }

  ActivityReadResult read(const ActivityReadSeams& seams = {}) {
    return ActivityTextReader::read(desktop, front(), preferences, {}, seams);
  }

  MemoryDesktop desktop;
  int pid;
  std::optional<std::string> identifier;
  desktop::Element application;
  desktop::Element window;
  ActivityPreferences preferences;
};

/// The texts of the evidence blocks in the order read.
inline std::vector<std::string> blockTexts(const ActivityReadResult& result) {
  std::vector<std::string> texts;
  const auto& observation = present(result.observation);
  if (!observation.textEvidence) return texts;
  for (const auto& block : observation.textEvidence->blocks) texts.push_back(block.text);
  return texts;
}

inline bool readAnywhere(const ActivityReadResult& result, const std::string& text) {
  if (!result.observation) return false;
  if (result.observation->text.find(text) != std::string::npos) return true;
  const auto texts = blockTexts(result);
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& block) { return block.find(text) != std::string::npos; });
}

inline bool listsGap(const ActivityCaptureDiagnostics& diagnostics, ActivityCaptureGap gap) {
  return std::find(diagnostics.reasons.begin(), diagnostics.reasons.end(), gap) != diagnostics.reasons.end();
}

}  // namespace tessaryn::testing
