#include "tessaryn/library/search/local_search_installer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/disk/failing_disk.hpp"
#include "support/error_message.hpp"
#include "support/library/npm_test_packages.hpp"
#include "support/loopback_http_server.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/http_error.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackHttpServer;
using testing::NpmTestPackages;
using testing::readFixtureFile;
using testing::ScriptedResponse;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

constexpr std::string_view archiveName = "node-v24.12.0-linux-x64";

// The runtime archive as the vendor lays it out, assembled from the Node.js and npm packages of the
// test packages and kept beside them.
const std::string& runtimeArchive() {
  static const std::string archive = [] {
    const NpmTestPackages& packages = NpmTestPackages::installed();
    const fs::path file = packages.folder / (std::string(archiveName) + ".tar.gz");
    if (!fs::exists(file)) {
      const TemporaryFolder layout("runtime-archive");
      const fs::path top = layout / archiveName;
      fs::create_directories(top / "bin");
      fs::create_directories(top / "lib/node_modules");
      fs::create_symlink(packages.node(), top / "bin/node");
      fs::create_directory_symlink(packages.module("npm"), top / "lib/node_modules/npm");
      ChildCommand tar;
      tar.executable = "/usr/bin/tar";
      tar.arguments = {"-czhf", file.string() + ".part", "-C", layout.path().string(), std::string(archiveName)};
      tar.environment = {{"PATH", "/usr/bin:/bin"}};
      if (!runChildProcess(tar, {}, Deadline::after(300)).succeeded()) throw std::runtime_error("tar failed");
      fs::rename(file.string() + ".part", file);
    }
    return readFixtureFile(file);
  }();
  return archive;
}

struct InstallFixture {
  TemporaryFolder home{"search-install"};
  FixedVolumeSpace space{std::uint64_t{3} << 30};
  LoopbackHttpServer server;
  LocalSearchInstaller::Options options;

  InstallFixture() {
    options.environment = Environment::fromVariables({{"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}});
    options.volumeSpace = &space;
    options.source.baseLocation = server.url("/dist/");
    options.machine = "x86_64";
    options.packageCache = NpmTestPackages::installed().folder / ".npm-cache";
  }

  fs::path addon() const { return LocalSearchRuntime::addonDirectory(options.environment); }
  fs::path addons() const { return addon().parent_path(); }

  void serveArchive() {
    options.source.expectedDigest = sha256Hex(runtimeArchive());
    server.enqueue({.status = 200, .headers = {}, .body = runtimeArchive()});
  }

  // An earlier installation, recognisable by one file.
  void installOldAddOn() const { writeFixtureFile(addon() / "old-version", "2.8.2"); }

  std::set<std::string> addonsEntries() const {
    std::set<std::string> names;
    if (!fs::exists(addons())) return names;
    for (const auto& entry : fs::directory_iterator(addons())) names.insert(entry.path().filename().string());
    return names;
  }
};

std::string failureOf(const std::function<void()>& work) { return testing::errorMessageOf(work, "(no failure)"); }

TEST(LocalSearchInstaller, InstallsFromLoopbackOverAnEarlierAddOn) {
  InstallFixture fixture;
  fixture.serveArchive();
  fixture.installOldAddOn();

  LocalSearchInstaller::install(fixture.options);

  EXPECT_EQ(fixture.addonsEntries(), std::set<std::string>{"local-search"});
  EXPECT_FALSE(fs::exists(fixture.addon() / "old-version"));
  EXPECT_FALSE(fs::exists(fixture.addon() / "npm-cache"));
  EXPECT_TRUE(fs::exists(fixture.addon() / "node_modules/@tobilu/qmd/dist/index.js"));
  EXPECT_EQ(fixture.server.requests().at(0).target, "/dist/node-v24.12.0-linux-x64.tar.gz");

  // The runtime that the add-on brings runs the adapter over the package it installed.
  LocalSearchRuntime::Context context;
  context.environment = fixture.options.environment;
  context.storeRoot = fixture.home / "store";
  EXPECT_TRUE(LocalSearchRuntime::status(context).installed);
  EXPECT_EQ(LocalSearchRuntime::status(context).transcripts, 0);
}

// Install scripts would run code that the lock file does not cover; npm is told to skip them, the
// root package's own included.
TEST(LocalSearchInstaller, RunsNoInstallScript) {
  InstallFixture fixture;
  fixture.serveArchive();
  const TemporaryFolder resources("search-install-scripts");
  const fs::path shipped = testing::sourceFolder() / "resources";
  fs::copy_file(shipped / "local-search-lock.json", resources / "local-search-lock.json");
  json::Value manifest = json::parse(readFixtureFile(shipped / "local-search-package.json"));
  manifest["scripts"] =
      json::Value::Object{{"preinstall", "touch preinstall-ran"}, {"postinstall", "touch postinstall-ran"}};
  writeFixtureFile(resources / "local-search-package.json", json::encode(manifest));
  const CoreResources withScripts({resources.path()});
  fixture.options.resources = &withScripts;

  LocalSearchInstaller::install(fixture.options);

  EXPECT_TRUE(fs::exists(fixture.addon() / "node_modules/@tobilu/qmd/dist/index.js"));
  EXPECT_FALSE(fs::exists(fixture.addon() / "preinstall-ran"));
  EXPECT_FALSE(fs::exists(fixture.addon() / "postinstall-ran"));
}

TEST(LocalSearchInstaller, AWrongDigestOrAFailedStepKeepsTheInstalledAddOn) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> arrange;
    std::string failure;
  };
  const TemporaryFolder withoutLock("search-install-resources");
  writeFixtureFile(withoutLock / "local-search-package.json", "{}");
  const CoreResources resourcesWithoutLock({withoutLock.path()});

  const std::vector<Case> cases = {
      {"wrong digest",
       [](InstallFixture& fixture) {
         fixture.serveArchive();
         fixture.options.source.expectedDigest = std::string(64, '0');
       },
       "Runtime checksum failed. The add-on was not installed."},
      {"digest in capitals",
       [](InstallFixture& fixture) {
         fixture.serveArchive();
         std::string digest = sha256Hex(runtimeArchive());
         for (auto& character : digest) character = static_cast<char>(std::toupper(character));
         fixture.options.source.expectedDigest = digest;
       },
       "Runtime checksum failed. The add-on was not installed."},
      {"missing manifest",
       [&](InstallFixture& fixture) {
         fixture.serveArchive();
         fixture.options.resources = &resourcesWithoutLock;
       },
       "Missing Local Search installation manifest."},
      {"not found", [](InstallFixture& fixture) { fixture.server.enqueue(ScriptedResponse::json("{}", 404)); },
       "Native runtime download failed."},
      {"not modified", [](InstallFixture& fixture) { fixture.server.enqueue(ScriptedResponse::json("", 304)); },
       "Native runtime download failed."},
      {"exactly 2 GiB free", [](InstallFixture& fixture) { fixture.space.set(std::uint64_t{2} << 30); },
       "Free at least 2 GiB before installing Local Search."},
      {"invalid location", [](InstallFixture& fixture) { fixture.options.source.baseLocation = "not a location/"; },
       "Invalid runtime download URL."},
  };
  for (const auto& [name, arrange, failure] : cases) {
    InstallFixture fixture;
    fixture.installOldAddOn();
    arrange(fixture);
    EXPECT_EQ(failureOf([&] { LocalSearchInstaller::install(fixture.options); }), failure) << name;
    EXPECT_EQ(fixture.addonsEntries(), std::set<std::string>{"local-search"}) << name;
    EXPECT_EQ(readFixtureFile(fixture.addon() / "old-version"), "2.8.2") << name;
  }
}

// A download follows at most five redirects, by the road it began on, and the digest still decides.
TEST(LocalSearchInstaller, FollowsUpToFiveRedirectsAndStillProvesTheDigest) {
  const auto redirects = [](InstallFixture& fixture, int count) {
    for (int index = 0; index < count; ++index) {
      fixture.server.enqueue(ScriptedResponse::redirect(fixture.server.url("/mirror/" + std::to_string(index))));
    }
  };
  {
    InstallFixture fixture;
    fixture.installOldAddOn();
    redirects(fixture, 5);
    fixture.serveArchive();
    LocalSearchInstaller::install(fixture.options);
    EXPECT_FALSE(fs::exists(fixture.addon() / "old-version"));
    EXPECT_TRUE(fs::exists(fixture.addon() / "node_modules/@tobilu/qmd/dist/index.js"));
    ASSERT_EQ(fixture.server.requests().size(), 6U);
    EXPECT_EQ(fixture.server.requests().back().target, "/mirror/4");
  }
  const struct {
    const char* name;
    std::function<void(InstallFixture&)> arrange;
    std::string failure;
  } refusals[] = {
      {"six redirects",
       [&](InstallFixture& fixture) {
         redirects(fixture, 6);
         fixture.serveArchive();
       },
       "Native runtime download failed."},
      {"a redirect off the road it began on",
       [](InstallFixture& fixture) {
         fixture.server.enqueue(ScriptedResponse::redirect("http://example.invalid/dist/node.tar.gz"));
       },
       "Native runtime download failed."},
      {"a redirect to a wrong archive",
       [&](InstallFixture& fixture) {
         redirects(fixture, 1);
         fixture.serveArchive();
         fixture.options.source.expectedDigest = std::string(64, '0');
       },
       "Runtime checksum failed. The add-on was not installed."},
  };
  for (const auto& [name, arrange, failure] : refusals) {
    InstallFixture fixture;
    fixture.installOldAddOn();
    arrange(fixture);
    EXPECT_EQ(failureOf([&] { LocalSearchInstaller::install(fixture.options); }), failure) << name;
    EXPECT_EQ(fixture.addonsEntries(), std::set<std::string>{"local-search"}) << name;
    EXPECT_EQ(readFixtureFile(fixture.addon() / "old-version"), "2.8.2") << name;
  }
}

// A public download reaches no address of this computer, whatever form of address leads there.
TEST(LocalSearchInstaller, APublicDownloadConnectsToNoAddressOfThisComputer) {
  InstallFixture fixture;
  fixture.installOldAddOn();
  fixture.options.source.baseLocation = "https://2130706433:" + std::to_string(fixture.server.port()) + "/dist/";
  try {
    LocalSearchInstaller::install(fixture.options);
    ADD_FAILURE() << "installed from this computer";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), HttpError::Kind::notPublic) << error.what();
  }
  EXPECT_TRUE(fixture.server.requests().empty());
  EXPECT_EQ(readFixtureFile(fixture.addon() / "old-version"), "2.8.2");
}

TEST(LocalSearchInstaller, OneByteMoreThanTwoGibibytesIsEnough) {
  InstallFixture fixture;
  fixture.space.set((std::uint64_t{2} << 30) + 1);
  fixture.server.enqueue(ScriptedResponse::json("{}", 404));
  // Past the space test, the download is what fails.
  EXPECT_EQ(failureOf([&] { LocalSearchInstaller::install(fixture.options); }), "Native runtime download failed.");
}

TEST(LocalSearchInstaller, ASecondInstallLeavesTheFirstOneAlone) {
  InstallFixture fixture;
  fs::create_directories(fixture.addons() / "local-search-install.lock");
  fs::create_directories(fixture.addons() / "local-search-install-RUNNING");
  EXPECT_EQ(failureOf([&] { LocalSearchInstaller::install(fixture.options); }),
            "Local Search installation is already running.");
  EXPECT_EQ(fixture.addonsEntries(),
            (std::set<std::string>{"local-search-install.lock", "local-search-install-RUNNING"}));
  EXPECT_TRUE(fixture.server.requests().empty());
}

TEST(LocalSearchInstaller, RemovesTheAddOnAndTheIndexOnlyWhileNothingRuns) {
  InstallFixture fixture;
  const fs::path store = fixture.home / "store";
  // Nothing there: nothing to do.
  LocalSearchInstaller::removeAddOn(store, fixture.options.environment);
  LocalSearchInstaller::removeSearchIndex(store);

  fixture.installOldAddOn();
  writeFixtureFile(store / "search/index.lock", "{}");
  EXPECT_EQ(failureOf([&] { LocalSearchInstaller::removeAddOn(store, fixture.options.environment); }),
            "Wait for the search operation to finish.");
  EXPECT_EQ(failureOf([&] { LocalSearchInstaller::removeSearchIndex(store); }), "Wait for the index update to finish.");
  fs::remove(store / "search/index.lock");

  fs::create_directory(fixture.addons() / "local-search-install.lock");
  EXPECT_EQ(failureOf([&] { LocalSearchInstaller::removeAddOn(store, fixture.options.environment); }),
            "Wait for the search operation to finish.");
  fs::remove(fixture.addons() / "local-search-install.lock");

  {
    // A lock that cannot be looked for may be held: nothing is removed as if it were not.
    writeFixtureFile(store / "search/index.lock", "{}");
    testing::FailingDisk disk(fixture.home.path());
    disk.makeUnreadable(store / "search/index.lock", EIO);
    EXPECT_THROW(LocalSearchInstaller::removeAddOn(store, fixture.options.environment), fs::filesystem_error);
    EXPECT_THROW(LocalSearchInstaller::removeSearchIndex(store), fs::filesystem_error);
    disk.disarm();
    EXPECT_TRUE(fs::exists(fixture.addon()));
    EXPECT_TRUE(fs::exists(store / "search/index.lock"));
    fs::remove(store / "search/index.lock");
  }

  LocalSearchInstaller::removeAddOn(store, fixture.options.environment);
  LocalSearchInstaller::removeSearchIndex(store);
  EXPECT_FALSE(fs::exists(fixture.addon()));
  EXPECT_FALSE(fs::exists(store / "search"));
}

TEST(LocalSearchInstaller, ChoosesTheArchiveByMachine) {
  EXPECT_EQ(LocalSearchInstaller::architectureWord("aarch64"), "arm64");
  EXPECT_EQ(LocalSearchInstaller::architectureWord("arm64"), "arm64");
  EXPECT_EQ(LocalSearchInstaller::architectureWord("x86_64"), "x64");
  EXPECT_EQ(LocalSearchInstaller::architectureWord(""), "x64");
  EXPECT_EQ(LocalSearchInstaller::publishedDigest("arm64"),
            "9b2a2eeb98a8eb37361224e2a1d060300ad2dd143af58dfdb16de785df0f1228");
}

}  // namespace
}  // namespace tessaryn
