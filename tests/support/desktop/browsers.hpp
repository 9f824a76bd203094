#pragma once

#include <string>
#include <vector>

#include "support/temporary_folder.hpp"

namespace tessaryn::testing {

/// The command lines that start the two browsers on a page, each with a fresh profile in `folder`
/// and kept off every address but the loopback one: all their other traffic goes to a proxy
/// address where nothing listens.
std::vector<std::string> chromiumCommand(const TemporaryFolder& folder, const std::string& url);
std::vector<std::string> firefoxCommand(const TemporaryFolder& folder, const std::string& url);

/// A page whose title becomes `title` only once it has loaded, been scrolled to `scrollFraction` of
/// its height and drawn twice, so that a test can take the window's title for the sign that the
/// page is ready. Until then it is titled "Loading".
std::string pageTitledWhenReady(const std::string& title, const std::string& body, double scrollFraction = 0);

/// A browser that the desktop tests run: its name in test names, its application identifier and the
/// command line that starts it on a page.
struct Browser {
  const char* label;
  const char* bundleIdentifier;
  std::vector<std::string> (*command)(const TemporaryFolder& folder, const std::string& url);
};

inline constexpr Browser browsers[] = {
    {"Chromium", "org.chromium.Chromium", &chromiumCommand},
    {"Firefox", "org.mozilla.firefox", &firefoxCommand},
};

}  // namespace tessaryn::testing
