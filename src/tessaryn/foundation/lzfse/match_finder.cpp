#include "tessaryn/foundation/lzfse/match_finder.hpp"

#include <algorithm>
#include <bit>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/stream_format.hpp"

namespace tessaryn::lzfse {
namespace {

// The tuned parameters of the parse. The encoder's output depends on every one of them, and stored
// streams are compared with fresh encodings: changing one changes the bytes of every stream.

/// 2^16 buckets of two slots: 1 MiB, which stays in cache where a wider table would not.
constexpr unsigned hashBits = 16;
constexpr std::size_t bucketCount = std::size_t{1} << hashBits;
/// Bytes hashed at each position: fewer find more short matches that cost as much as they save,
/// more miss the short ones that pay.
constexpr unsigned hashedBytes = 6;
constexpr std::uint32_t minimumMatch = 4;
/// A match shorter than this is checked against one starting a byte later.
constexpr std::uint32_t lazyBelow = 16;
/// Positions inside a match that go into the table: the first few and the last few, where later
/// matches most often start.
constexpr std::uint32_t insertedHead = 8;
constexpr std::uint32_t insertedTail = 2;
/// How far ahead of its use a bucket is fetched.
constexpr std::uint32_t prefetchDistance = 4;
/// Bits a literal byte costs, roughly, against which a match's saving is weighed.
constexpr std::int32_t literalBits = 5;
/// Bytes at the end of the input that only literals cover, so that every load stays inside it.
constexpr std::size_t tailMargin = 8;
constexpr std::uint32_t noPosition = 0xFFFF'FFFF;

std::uint32_t hashOf(const std::uint8_t* bytes) {
  const std::uint64_t prefix = load64(bytes) << (64 - 8 * hashedBytes);
  return static_cast<std::uint32_t>((prefix * 0x9E37'79B9'7F4A'7C15ull) >> (64 - hashBits));
}

/// Length of the common run at `current` and `earlier`, reading no further than `limit`.
inline std::uint32_t commonLength(const std::uint8_t* current, const std::uint8_t* earlier, const std::uint8_t* limit) {
  const std::uint8_t* const start = current;
  while (current + 8 <= limit) {
    const std::uint64_t difference = load64(current) ^ load64(earlier);
    if (difference != 0) {
      return static_cast<std::uint32_t>(current - start) + static_cast<std::uint32_t>(std::countr_zero(difference)) / 8;
    }
    current += 8;
    earlier += 8;
  }
  while (current < limit && *current == *earlier) {
    ++current;
    ++earlier;
  }
  return static_cast<std::uint32_t>(current - start);
}

/// Bits a match saves over literals, roughly: what its bytes would cost as literals, less what its
/// distance costs; repeating the previous distance costs next to nothing.
std::int32_t scoreOf(std::uint32_t length, std::uint32_t distance, bool repeated) {
  const std::int32_t distanceCost = repeated ? 1 : static_cast<std::int32_t>(std::bit_width(distance)) + 3;
  return literalBits * static_cast<std::int32_t>(length) - distanceCost;
}

}  // namespace

MatchFinder::MatchFinder() : buckets_(std::make_unique_for_overwrite<Bucket[]>(bucketCount)) {}

MatchFinder::Bucket& MatchFinder::bucketAt(std::uint32_t position) { return buckets_[hashOf(data_ + position)]; }

void MatchFinder::prefetchBucket(std::uint32_t position) const {
  __builtin_prefetch(&buckets_[hashOf(data_ + position)]);
}

// Every bucket that a parse reads is the bucket of a position before `lastStart`. An input with
// fewer positions than buckets empties only those, so that a short message does not pay for
// clearing the whole table; the parse, and so the output, is the same either way.
void MatchFinder::emptyReachableBuckets(std::uint32_t lastStart) {
  const Bucket empty{{noPosition, noPosition}, {0, 0}};
  if (lastStart >= bucketCount) {
    std::fill(buckets_.get(), buckets_.get() + bucketCount, empty);
    return;
  }
  for (std::uint32_t position = 0; position < lastStart; ++position) bucketAt(position) = empty;
}

void MatchFinder::insert(std::uint32_t position) {
  Bucket& bucket = bucketAt(position);
  for (std::size_t slot = slotsPerBucket - 1; slot > 0; --slot) {
    bucket.positions[slot] = bucket.positions[slot - 1];
    bucket.prefixes[slot] = bucket.prefixes[slot - 1];
  }
  bucket.positions[0] = position;
  bucket.prefixes[0] = load32(data_ + position);
}

void MatchFinder::insertMatchInterior(std::uint32_t start, std::uint32_t end) {
  const std::uint32_t headEnd = std::min(end, start + insertedHead);
  for (std::uint32_t position = start; position < headEnd; ++position) {
    if (position + prefetchDistance < headEnd) prefetchBucket(position + prefetchDistance);
    insert(position);
  }
  for (std::uint32_t position = std::max(headEnd, end - std::min(end, insertedTail)); position < end; ++position) {
    insert(position);
  }
}

MatchFinder::Match MatchFinder::bestMatchAt(std::uint32_t position, std::uint32_t repeatDistance) {
  const std::uint8_t* const current = data_ + position;
  const std::uint8_t* const limit = data_ + size_;
  const auto longest = static_cast<std::uint32_t>(limit - current);
  prefetchBucket(position + 1);

  Match best;
  if (repeatDistance <= position) {
    const std::uint32_t length = commonLength(current, current - repeatDistance, limit);
    if (length >= minimumMatch) best = {length, repeatDistance, scoreOf(length, repeatDistance, true)};
  }

  const std::uint32_t prefix = load32(current);
  Bucket& bucket = bucketAt(position);
  for (std::size_t slot = 0; slot < slotsPerBucket; ++slot) {
    const std::uint32_t candidate = bucket.positions[slot];
    // Slots run from new to old: an empty or too distant one ends the search.
    if (candidate >= position || position - candidate > maxDistance) break;
    if (bucket.prefixes[slot] != prefix) continue;
    const std::uint8_t* const earlier = data_ + candidate;
    // Only a candidate that also matches the byte past the best so far can beat it.
    if (best.length >= longest || earlier[best.length] != current[best.length]) continue;
    const std::uint32_t length = commonLength(current, earlier, limit);
    const std::int32_t score = scoreOf(length, position - candidate, false);
    if (length >= minimumMatch && score > best.score) best = {length, position - candidate, score};
  }

  for (std::size_t slot = slotsPerBucket - 1; slot > 0; --slot) {
    bucket.positions[slot] = bucket.positions[slot - 1];
    bucket.prefixes[slot] = bucket.prefixes[slot - 1];
  }
  bucket.positions[0] = position;
  bucket.prefixes[0] = prefix;
  return best;
}

void MatchFinder::parse(const std::uint8_t* data, std::size_t size, BlockBuilder& builder) {
  data_ = data;
  size_ = size;
  // Searches stop short of the end so that hashing and comparing never read past it.
  const auto lastStart = static_cast<std::uint32_t>(size > tailMargin ? size - tailMargin : 0);
  emptyReachableBuckets(lastStart);

  std::uint32_t anchor = 0;
  // No distance repeats before the first match; this one never fits.
  std::uint32_t repeatDistance = noPosition;
  std::uint32_t position = 0;
  while (position < lastStart) {
    Match match = bestMatchAt(position, repeatDistance);
    if (match.score <= 0) {
      ++position;
      continue;
    }
    while (match.length < lazyBelow && position + 1 < lastStart) {
      const Match next = bestMatchAt(position + 1, repeatDistance);
      if (next.score <= match.score) break;
      ++position;
      match = next;
    }
    builder.add(data_ + anchor, position - anchor, match.length, match.distance);
    repeatDistance = match.distance;
    const std::uint32_t end = position + match.length;
    // The lazy look inserted the position after this one, when it ran.
    const std::uint32_t interiorStart = match.length < lazyBelow ? position + 2 : position + 1;
    insertMatchInterior(std::min(interiorStart, end), std::min(end, lastStart));
    position = end;
    anchor = end;
  }
  builder.add(data_ + anchor, size - anchor, 0, 0);
}

}  // namespace tessaryn::lzfse
