#include "support/library/npm_test_packages.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"

namespace tessaryn::testing {
namespace {

constexpr double installSeconds = 600;

NpmTestPackages install() {
  const std::filesystem::path source = sourceFolder();
  NpmTestPackages packages;
  packages.folder = source / "build" / "npm-test";
  ChildCommand command;
  command.executable = "/bin/bash";
  command.arguments = {(source / "tests/support/npm/fetch-packages").string(), packages.folder.string()};
  command.environment = currentProcessEnvironment();
  const ChildProcessResult result = runChildProcess(command, {}, Deadline::after(installSeconds));
  if (!result.succeeded()) {
    throw std::runtime_error("The Node test packages could not be installed: " + describe(result) + "\n" +
                             result.error);
  }
  return packages;
}

}  // namespace

std::filesystem::path sourceFolder() {
  const char* folder = std::getenv("TESSARYN_SOURCE_DIR");
  if (folder == nullptr) throw std::runtime_error("TESSARYN_SOURCE_DIR is not set; run the tests through CTest.");
  return folder;
}

const NpmTestPackages& NpmTestPackages::installed() {
  static const NpmTestPackages packages = install();
  return packages;
}

}  // namespace tessaryn::testing
