#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/process_environment.hpp"

namespace tessaryn {

/// A set of environment variables and the home folder that goes with them. Code that reads the
/// environment takes one, with `Environment::ofProcess()` as its default, so that tests hand in
/// exactly the variables they mean.
class Environment {
 public:
  using Variables = ProcessEnvironment;

  /// A copy of this process's variables as they are now. Its home folder falls back to the
  /// account database when HOME is missing.
  static Environment ofProcess();

  /// Exactly `variables`. Without HOME the home folder is `accountHome`, standing in for the
  /// account database, so that a test never reaches the real one.
  static Environment fromVariables(Variables variables,
                                   std::optional<std::filesystem::path> accountHome = std::nullopt);

  /// The value of `name`, which may be empty; nothing when the variable is not set.
  std::optional<std::string> value(std::string_view name) const;
  /// The value of `name` when it is set and not empty.
  std::optional<std::string> nonEmptyValue(std::string_view name) const;
  /// The value of `name` when it is an absolute path; an empty or relative value counts as unset.
  std::optional<std::filesystem::path> absolutePath(std::string_view name) const;

  const Variables& variables() const { return variables_; }

  /// HOME when it is an absolute path, else the account's home folder. Throws `TessarynError`
  /// (configuration) when neither is known.
  std::filesystem::path homeFolder() const;

 private:
  Environment(Variables variables, std::optional<std::filesystem::path> accountHome, bool usesAccountDatabase);

  Variables variables_;
  std::optional<std::filesystem::path> accountHome_;
  bool usesAccountDatabase_ = false;
};

}  // namespace tessaryn
