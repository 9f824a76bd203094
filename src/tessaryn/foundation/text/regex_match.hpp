#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaryn {

/// A part of a text between two byte offsets.
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;

  std::size_t size() const { return end - begin; }
  bool operator==(const ByteRange&) const = default;
};

/// One match of a `Regex` in a text. It holds a view of the searched text, which must outlive it.
class RegexMatch {
 public:
  /// `groups[0]` is the whole match, `whole`; a group that took no part in the match is absent.
  RegexMatch(std::string_view subject, ByteRange whole, std::vector<std::optional<ByteRange>> groups)
      : subject_(subject), whole_(whole), groups_(std::move(groups)) {}

  /// The matched text.
  std::string_view text() const { return subject_.substr(whole_.begin, whole_.size()); }
  /// Byte offsets of the match in the searched text.
  std::size_t begin() const { return whole_.begin; }
  std::size_t end() const { return whole_.end; }

  /// The number of capture groups of the pattern, not counting the whole match.
  std::size_t groupCount() const { return groups_.size() - 1; }
  /// The text of group `number` (0 is the whole match); absent for a group that took no part in the
  /// match or that the pattern does not have.
  std::optional<std::string_view> group(std::size_t number) const {
    const auto range = groupRange(number);
    if (!range) return std::nullopt;
    return subject_.substr(range->begin, range->size());
  }
  std::optional<ByteRange> groupRange(std::size_t number) const {
    if (number >= groups_.size()) return std::nullopt;
    return groups_[number];
  }

 private:
  std::string_view subject_;
  ByteRange whole_;
  std::vector<std::optional<ByteRange>> groups_;
};

}  // namespace tessaryn
