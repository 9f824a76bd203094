#pragma once

#include <cstddef>
#include <stop_token>
#include <string_view>

namespace tessaryn {

/// The largest prompt, in UTF-8 bytes, that the local model server and the subscription agents are
/// given. Bytes are counted, not characters.
inline constexpr std::size_t promptByteBudget = 102400;

/// Whether a whole prompt fits `promptByteBudget`. The fitting test of the memory synthesis on the
/// local server and subscription back ends; never fails.
bool promptFitsByteBudget(std::string_view prompt, const std::stop_token& stop = {});

}  // namespace tessaryn
