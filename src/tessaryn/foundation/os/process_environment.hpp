#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn {

/// The environment of a process, name to value. A child gets exactly the environment it is given:
/// nothing is inherited unless the caller copies it in.
using ProcessEnvironment = std::map<std::string, std::string, std::less<>>;

/// This process's own environment. A name that appears twice keeps its first value, as getenv does.
ProcessEnvironment currentProcessEnvironment();

/// The entries of `environment` whose names are among `names`, compared exactly (case included).
ProcessEnvironment keepOnly(const ProcessEnvironment& environment, std::span<const std::string_view> names);

/// "NAME=value" texts in name order, for the system call that starts a child.
std::vector<std::string> environmentEntries(const ProcessEnvironment& environment);

/// Pointers to `texts` followed by a null pointer, as the system calls that start a child take an
/// argument list or an environment. The texts must outlive the pointers.
std::vector<char*> nullTerminated(std::vector<std::string>& texts);

}  // namespace tessaryn
