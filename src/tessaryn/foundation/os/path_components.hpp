#pragma once

#include <filesystem>

namespace tessaryn {

/// True when `path` is `folder` itself or lies below it. The two are compared component by
/// component after lexical normalisation, so "/a/bc" is not inside "/a/b", "/a/b/../c" is not inside
/// "/a/b", and a trailing slash changes nothing. Links are not resolved (resolve both first when
/// that matters), and an absolute path is never inside a relative folder or the reverse.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder);

/// The folder that holds `path`: its parent, or "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& path);

}  // namespace tessaryn
