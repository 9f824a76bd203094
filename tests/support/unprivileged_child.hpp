#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

// Tests run as root, for whom no permission bit fails. A test that needs one to fail hands its
// folder to an unprivileged user and runs the operation in a child that has become that user.

namespace tessaryn::testing {

/// The user the child becomes: "nobody", with its group and no others.
inline constexpr uid_t unprivilegedUser = 65534;
inline constexpr gid_t unprivilegedGroup = 65534;

/// Makes the unprivileged user the owner of `folder` and of everything below it, links included
/// (the links themselves, never what they point to).
void handToUnprivilegedUser(const std::filesystem::path& folder);

/// Runs `body` in a forked child that gave up root for the unprivileged user, and returns the
/// text it returned. Throws with the child's message when `body` threw or the child did not end
/// normally; a child that cannot give up root fails too, so nothing runs as root by mistake.
std::string runAsUnprivilegedUser(const std::function<std::string()>& body);

}  // namespace tessaryn::testing
