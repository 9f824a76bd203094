#include "tessaryn/library/search/local_search_installer.hpp"

#include <sys/utsname.h>

#include <array>
#include <string>
#include <system_error>
#include <utility>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/https/http_client.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/http_loopback.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/text/url.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"

namespace tessaryn::LocalSearchInstaller {
namespace {

namespace fs = std::filesystem;

constexpr double toolSeconds = 120;
constexpr double npmSeconds = 1800;
constexpr double downloadSeconds = 1800;
constexpr double downloadSilenceSeconds = 60;
constexpr std::string_view npmSearchPath = ":/usr/bin:/bin:/usr/sbin:/sbin";
constexpr std::string_view lockFolderName = "local-search-install.lock";

struct PublishedArchive {
  std::string_view architecture;
  std::string_view digest;
};
constexpr std::array<PublishedArchive, 2> publishedArchives = {{
    {"x64", "6159227e0af7d7c3c6bb2fa900452b04a6cb8841a702a79acc613209d70b04d0"},
    {"arm64", "9b2a2eeb98a8eb37361224e2a1d060300ad2dd143af58dfdb16de785df0f1228"},
}};

struct Manifest {
  std::string_view resource;
  std::string_view fileName;
};
constexpr std::array<Manifest, 2> manifests = {{
    {"local-search-lock", "package-lock.json"},
    {"local-search-package", "package.json"},
}};

// The line that loads the search package once through the new runtime; the staging folder is its
// only argument.
constexpr std::string_view importCheck =
    "const { pathToFileURL } = await import('node:url'); await import(pathToFileURL(process.argv[1] + "
    "'/node_modules/@tobilu/qmd/dist/index.js'));";

void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The folder whose existence says that an install runs, for every process that shares the
// support folder. Only the install that made it removes it.
class InstallLock {
 public:
  explicit InstallLock(const fs::path& addons) : path_(addons / lockFolderName) {
    std::error_code error;
    if (!fs::create_directory(path_, error) || error) {
      throw TessarynError::configuration("Local Search installation is already running.");
    }
  }
  ~InstallLock() { removeQuietly(path_); }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

 private:
  fs::path path_;
};

// The private folder where the new add-on is assembled; removed unless it was moved into place.
class StagingFolder {
 public:
  explicit StagingFolder(const fs::path& addons) : path_(addons / ("local-search-install-" + Uuid::random().text())) {
    createPrivateFolder(path_);
  }
  ~StagingFolder() { removeQuietly(path_); }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& relative) const { return path_ / relative; }

 private:
  fs::path path_;
};

std::string thisMachine() {
  utsname name{};
  if (::uname(&name) != 0) return {};
  return name.machine;
}

void requireFreeSpace(const VolumeSpace& space, const fs::path& addons) {
  if (space.availableBytes(addons) <= requiredFreeBytes) {
    throw TessarynError::configuration("Free at least 2 GiB before installing Local Search.");
  }
}

HttpRequest downloadRequest(const std::string& location) {
  const auto url = Url::parse(location);
  const auto host = url ? url->host() : std::nullopt;
  if (!host || host->empty()) throw TessarynError::configuration("Invalid runtime download URL.");
  HttpRequest request =
      HttpRequest::get(location, isLoopbackHost(*host) ? HttpRoute::loopback : HttpRoute::publicHttps);
  request.limits.silenceSeconds = downloadSilenceSeconds;
  request.limits.responseLimit = largestArchiveBytes;
  // The name is checked before the request and the address it resolves to as it connects: a
  // public download, or a redirect of one, never reaches this computer or a private network.
  request.publicAddressesOnly = request.route == HttpRoute::publicHttps;
  return request;
}

struct FetchedArchive {
  long status = 0;
  std::string digest;  ///< Of the bytes written, in lower-case hexadecimal.
};

// One request, its answer written into `file` afresh and hashed on the way: a redirect's own body
// from an earlier request is no part of the archive.
FetchedArchive fetchInto(HttpRequest request, const fs::path& file, const Deadline& deadline) {
  std::error_code ignored;
  fs::remove(file, ignored);
  FileDescriptor archive = createFileExclusively(file, 0600);
  Sha256 digest;
  request.receiveBody = [&archive, &digest, &file](std::string_view piece) {
    digest.update(piece);
    writeAll(archive, piece, file);
  };
  const HttpResponse response = sendHttpRequest(request, deadline);
  archive.close(file);
  return {response.status, hexText(digest.finish())};
}

// A redirect is followed only by the road the download began on: a public download goes on over
// HTTPS to a public host, never to plain HTTP or to this computer.
HttpRequest redirectedRequest(HttpRoute route, const std::string& location) {
  const auto url = Url::parse(location);
  const bool secure = url && url->scheme() == "https";
  const auto host = url ? url->host() : std::nullopt;
  if (!host || host->empty()) throw TessarynError::configuration("Native runtime download failed.");
  HttpRequest request = downloadRequest(location);
  if (request.route != route || (route == HttpRoute::publicHttps && !secure)) {
    throw TessarynError::configuration("Native runtime download failed.");
  }
  return request;
}

// Downloads the archive into `file` as it arrives, following at most five redirects within one
// deadline, and proves it by its digest before a byte of it is unpacked.
void downloadArchive(const std::string& location, const std::string& expectedDigest, const fs::path& file) {
  constexpr int mostRedirects = 5;
  const Deadline deadline = Deadline::after(downloadSeconds);
  HttpRequest request = downloadRequest(location);
  const HttpRoute route = request.route;
  FetchedArchive fetched;
  for (int redirects = 0;; ++redirects) {
    try {
      fetched = fetchInto(request, file, deadline);
      break;
    } catch (const HttpError& error) {
      if (error.kind() != HttpError::Kind::redirected) throw;
      if (redirects == mostRedirects) throw TessarynError::configuration("Native runtime download failed.");
      request = redirectedRequest(route, error.location());
    }
  }
  if (fetched.status != 200) throw TessarynError::configuration("Native runtime download failed.");
  if (fetched.digest != expectedDigest) {
    throw TessarynError::configuration("Runtime checksum failed. The add-on was not installed.");
  }
}

LocalSearchRuntime::ProcessRun toolRun(fs::path executable, std::vector<std::string> arguments, double seconds) {
  LocalSearchRuntime::ProcessRun run;
  run.executable = std::move(executable);
  run.arguments = std::move(arguments);
  run.timeoutSeconds = seconds;
  return run;
}

void unpack(const fs::path& archive, const StagingFolder& staging, const Options& options) {
  LocalSearchRuntime::runProcess(
      toolRun("/usr/bin/tar", {"-xzf", archive.string(), "-C", staging.path().string()}, toolSeconds),
      options.environment.variables());
}

void copyManifests(const StagingFolder& staging, const CoreResources& resources) {
  for (const auto& [resource, fileName] : manifests) {
    const auto source = resources.file(resource, "json");
    if (!source) throw TessarynError::configuration("Missing Local Search installation manifest.");
    fs::copy_file(*source, staging / fileName);
  }
}

// Install scripts are not run: they would fetch code that the lock file does not cover, and the
// search package works without them.
void installPackages(const StagingFolder& staging, const Options& options) {
  const fs::path runtime = staging / "runtime";
  std::vector<std::string> arguments = {(runtime / "lib/node_modules/npm/bin/npm-cli.js").string(),
                                        "ci",
                                        "--prefix",
                                        staging.path().string(),
                                        "--omit=dev",
                                        "--no-audit",
                                        "--no-fund",
                                        "--ignore-scripts",
                                        "--cache",
                                        options.packageCache.value_or(staging / "npm-cache").string()};
  if (options.packageCache) arguments.emplace_back("--offline");
  LocalSearchRuntime::ProcessRun run = toolRun(runtime / "bin/node", std::move(arguments), npmSeconds);
  run.environment["PATH"] = (runtime / "bin").string() + std::string(npmSearchPath);
  LocalSearchRuntime::runProcess(run, options.environment.variables());
}

void checkImport(const StagingFolder& staging, const Options& options) {
  LocalSearchRuntime::runProcess(
      toolRun(staging / "runtime/bin/node",
              {"--input-type=module", "-e", std::string(importCheck), staging.path().string()}, toolSeconds),
      options.environment.variables());
}

// The installed add-on steps aside only for the moment of the swap and comes back when the new one
// cannot take its place.
void swapIntoPlace(const StagingFolder& staging, const fs::path& addon) {
  const fs::path previous = addon.parent_path() / ("local-search-previous-" + Uuid::random().text());
  const bool replacing = entryIsPresent(addon);
  if (replacing) fs::rename(addon, previous);
  {
    const OnFailure putBack([&] {
      std::error_code ignored;
      if (replacing) fs::rename(previous, addon, ignored);
    });
    fs::rename(staging.path(), addon);
  }
  if (replacing) removeQuietly(previous);
}

}  // namespace

std::string architectureWord(std::string_view machine) {
  return machine == "aarch64" || machine == "arm64" ? "arm64" : "x64";
}

std::string publishedDigest(std::string_view architecture) {
  for (const auto& archive : publishedArchives) {
    if (archive.architecture == architecture) return std::string(archive.digest);
  }
  throw TessarynError::configuration("Local Search has no runtime for this computer.");
}

void install(const Options& options) {
  const fs::path addon = LocalSearchRuntime::addonDirectory(options.environment);
  const fs::path addons = addon.parent_path();
  createPrivateFolders(addons);

  const InstallLock lock(addons);
  const StagingFolder staging(addons);
  requireFreeSpace(*options.volumeSpace, addons);

  const std::string architecture = architectureWord(options.machine.value_or(thisMachine()));
  const std::string archiveName = "node-v" + std::string(nodeVersion) + "-linux-" + architecture;
  const fs::path archive = staging / (archiveName + ".tar.gz");
  downloadArchive(options.source.baseLocation + archiveName + ".tar.gz",
                  options.source.expectedDigest.value_or(publishedDigest(architecture)), archive);
  unpack(archive, staging, options);
  fs::remove(archive);
  fs::rename(staging / archiveName, staging / "runtime");

  copyManifests(staging, *options.resources);
  installPackages(staging, options);
  checkImport(staging, options);
  removeQuietly(staging / "npm-cache");
  swapIntoPlace(staging, addon);
}

// A lock that could not be looked for may well be held: its lookup error stops the removal.
void removeAddOn(const fs::path& storeRoot, const Environment& environment) {
  const fs::path addon = LocalSearchRuntime::addonDirectory(environment);
  if (entryIsPresent(storeRoot / "search" / "index.lock") || entryIsPresent(addon.parent_path() / lockFolderName)) {
    throw TessarynError::configuration("Wait for the search operation to finish.");
  }
  if (entryIsPresent(addon)) fs::remove_all(addon);
}

void removeSearchIndex(const fs::path& storeRoot) {
  const fs::path search = storeRoot / "search";
  if (entryIsPresent(search / "index.lock")) throw TessarynError::configuration("Wait for the index update to finish.");
  if (entryIsPresent(search)) fs::remove_all(search);
}

}  // namespace tessaryn::LocalSearchInstaller
