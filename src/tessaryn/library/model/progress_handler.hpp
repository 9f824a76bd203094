#pragma once

#include <functional>
#include <string>

namespace tessaryn {

/// Receives human-readable progress lines while long work runs. An empty function stands for no
/// receiver; callers test it before calling.
using ProgressHandler = std::function<void(const std::string& line)>;

}  // namespace tessaryn
