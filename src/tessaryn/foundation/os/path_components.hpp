#pragma once

#include <filesystem>
#include <string_view>

namespace tessaryn {

/// True when `path` is `folder` itself or lies below it. The two are compared component by
/// component after lexical normalisation, so "/a/bc" is not inside "/a/b", "/a/b/../c" is not inside
/// "/a/b", and a trailing slash changes nothing. Links are not resolved (resolve both first when
/// that matters), and an absolute path is never inside a relative folder or the reverse.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder);

/// The folder that holds `path`: its parent, or "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& path);

/// True when `name` names one entry of a folder and nothing else: not empty, not "." or "..", and
/// without a slash or a NUL byte. A stored file name that is not plain is never joined to a folder.
bool isPlainFileName(std::string_view name);

/// True when something exists at `path` (links followed) that this process may read.
bool isReadableFile(const std::filesystem::path& path);

}  // namespace tessaryn
