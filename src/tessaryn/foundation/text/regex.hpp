#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/text/regex_match.hpp"
#include "tessaryn/foundation/text/temporary_text.hpp"

namespace tessaryn {

struct RegexOptions {
  bool ignoreCase = false;
  /// "^" and "$" match at every line break, not only at the ends of the text.
  bool multiline = false;
  /// "." matches line breaks too.
  bool dotMatchesNewlines = false;

  bool operator==(const RegexOptions&) const = default;
};

/// A compiled regular expression over UTF-8 text, in the Perl syntax with Unicode semantics: `\w`,
/// `\d`, `\s` and `\b` follow Unicode properties, case-insensitive matching folds any script, any line
/// break (LF, CR, CR LF, VT, FF, U+0085, U+2028, U+2029) ends a line for "^", "$" and ".", and the
/// inline flags "(?i)", "(?m)", "(?s)" and "(?x)" work. Without `multiline`, "$" also matches before a
/// line break that ends the text. Beside combining marks `\b` may differ from other engines, since a
/// mark is not a word character here.
///
/// Compiling is costly: build a pattern once (a function-local `static const Regex`) and reuse it. A
/// `Regex` is immutable and may be used from many threads at once; each thread keeps its own match
/// data and its own 1 MB stack for the compiled matcher. Copies share the compiled pattern.
///
/// A search that cannot finish, because it hits the limit of backtracking steps or of memory, throws
/// `RegexMatchError`; it never reads as "no match". Offsets are in bytes; texts must be UTF-8, and
/// bytes that are not never match anything.
class Regex {
 public:
  /// Throws `RegexPatternError` for a pattern that does not compile.
  explicit Regex(std::string_view pattern, RegexOptions options = {});

  const std::string& pattern() const;
  /// The number of capture groups.
  std::size_t groupCount() const;
  /// The number of the group called `name`; nothing when there is none.
  std::optional<std::size_t> groupNumber(std::string_view name) const;

  /// Whether the pattern matches anywhere in the text (anchor it with "^" and "$" to test the whole).
  bool matches(std::string_view text) const;

  /// The leftmost match that starts at or after byte `from`, which must be at a code point.
  std::optional<RegexMatch> firstMatch(std::string_view text, std::size_t from = 0) const;
  template <TemporaryString Text>
  std::optional<RegexMatch> firstMatch(Text&&, std::size_t = 0) const = delete;

  /// Every match from left to right, none overlapping. After an empty match the search goes on one
  /// character later, so "a*" finds "", "aa" and "" in "baa".
  std::vector<RegexMatch> allMatches(std::string_view text) const;
  template <TemporaryString Text>
  std::vector<RegexMatch> allMatches(Text&&) const = delete;

  /// The text with every match replaced by the template: "$1" or "${name}" stands for a group (the
  /// digits of "$12" are read as far as they name a group that exists), a group that took no part
  /// stands for nothing, and a backslash takes the next character literally ("\$"), as does "$$".
  /// Throws `RegexPatternError` for a template that names a group the pattern does not have.
  std::string replaceAll(std::string_view text, std::string_view replacementTemplate) const;

  /// The text with every match replaced by what `replacement` returns for it.
  std::string replaceAll(std::string_view text, const std::function<std::string(const RegexMatch&)>& replacement) const;

  /// The pieces between the matches, in order, empty ones included: n matches give n + 1 pieces.
  /// Empty matches do not split.
  std::vector<std::string_view> split(std::string_view text) const;
  template <TemporaryString Text>
  std::vector<std::string_view> split(Text&&) const = delete;

  /// A pattern that matches `literal` exactly.
  static std::string escaped(std::string_view literal);

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace tessaryn
