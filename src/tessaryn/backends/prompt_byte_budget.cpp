#include "tessaryn/backends/prompt_byte_budget.hpp"

namespace tessaryn {

bool promptFitsByteBudget(std::string_view prompt, const std::stop_token& /*stop*/) {
  return prompt.size() <= promptByteBudget;
}

}  // namespace tessaryn
