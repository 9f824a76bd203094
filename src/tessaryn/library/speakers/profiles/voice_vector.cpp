#include "tessaryn/library/speakers/profiles/voice_vector.hpp"

#include <algorithm>
#include <cmath>

namespace tessaryn::SpeakerMatcher {
namespace {

bool allFinite(std::span<const float> vector) {
  return std::ranges::all_of(vector, [](float element) { return std::isfinite(element); });
}

double sumOfSquares(std::span<const float> vector) {
  double sum = 0;
  for (const float element : vector) sum += static_cast<double>(element) * static_cast<double>(element);
  return sum;
}

double dotProduct(std::span<const float> first, std::span<const float> second) {
  double sum = 0;
  for (std::size_t i = 0; i < first.size(); ++i) sum += static_cast<double>(first[i]) * static_cast<double>(second[i]);
  return sum;
}

}  // namespace

std::optional<std::vector<float>> normalized(std::span<const float> vector) {
  if (vector.empty() || !allFinite(vector)) return std::nullopt;
  const double squares = sumOfSquares(vector);
  const double norm = std::sqrt(squares);
  if (!(squares > 0) || !std::isfinite(norm)) return std::nullopt;
  // A vector of subnormal elements has a norm whose inverse is beyond the float range.
  const auto scale = static_cast<float>(1.0 / norm);
  if (!std::isfinite(scale)) return std::nullopt;
  std::vector<float> unit(vector.begin(), vector.end());
  for (float& element : unit) element *= scale;
  if (!allFinite(unit)) return std::nullopt;
  return unit;
}

double cosineSimilarity(std::span<const float> first, std::span<const float> second) {
  if (first.size() != second.size() || first.empty()) return 0;
  if (!allFinite(first) || !allFinite(second)) return 0;
  const double normProduct = sumOfSquares(first) * sumOfSquares(second);
  const double root = std::sqrt(normProduct);
  if (!(normProduct > 0) || !std::isfinite(root)) return 0;
  return dotProduct(first, second) / root;
}

}  // namespace tessaryn::SpeakerMatcher
