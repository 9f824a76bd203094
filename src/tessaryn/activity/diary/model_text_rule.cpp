#include "tessaryn/activity/diary/model_text_rule.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

// Model output never carries an address: what a model cites must be evidence, not a place to go.
constexpr auto addressSchemes = std::to_array<std::string_view>({"http:", "https:", "file:"});

bool namesAnAddress(std::string_view text) {
  return std::any_of(addressSchemes.begin(), addressSchemes.end(),
                     [&](std::string_view scheme) { return text.find(scheme) != std::string_view::npos; });
}

}  // namespace

bool hasForbiddenControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), isForbiddenControl);
}

bool passesModelTextRule(std::string_view text, std::size_t limit) {
  return !isBlank(text) && !hasMoreCharactersThan(text, limit) && !namesAnAddress(text) &&
         !hasForbiddenControlCharacter(text);
}

}  // namespace tessaryn
