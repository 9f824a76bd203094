#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tessaryn::SpeakerMatcher {

// Voice embeddings are lists of 32-bit floats from one model. Every sum, product and score below is
// taken in double precision.

/// `vector` scaled to unit length, the form in which every voice profile, fingerprint and review clip
/// stores a vector. Nothing for an empty vector, one with an element that is not finite, one whose
/// length is zero or not finite, and one so short that its scale does not fit a float (the result
/// would not be finite).
std::optional<std::vector<float>> normalized(std::span<const float> vector);

/// The cosine of the angle between two vectors, the one similarity of voices: their dot product over
/// the product of their lengths. They need not be unit length. 0 when they differ in length, are
/// empty, hold an element that is not finite, or when the product of their squared lengths is not
/// above 0 or its root is not finite.
double cosineSimilarity(std::span<const float> first, std::span<const float> second);

}  // namespace tessaryn::SpeakerMatcher
