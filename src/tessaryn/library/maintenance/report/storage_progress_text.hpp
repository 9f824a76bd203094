#pragma once

#include <cstddef>
#include <string>

namespace tessaryn {

/// `count` with the digit grouping of the user's locale ("12,000" in English), or plain digits when
/// the locale cannot be loaded.
std::string groupedNumber(std::size_t count);

}  // namespace tessaryn
