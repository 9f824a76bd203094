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

}  // namespace tessaryn::testing
