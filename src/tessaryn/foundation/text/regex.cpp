#include "tessaryn/foundation/text/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "tessaryn/foundation/text/text_error.hpp"

namespace tessaryn {
namespace {

/// Backtracking steps a search may take before it fails. Ordinary patterns need a tiny fraction of
/// this on texts of megabytes; catastrophic ones reach it in well under a second.
constexpr std::uint32_t matchLimit = 10'000'000;
/// Memory the interpreter may take for backtracking, used only where the JIT is not available.
constexpr std::uint32_t heapLimitKibibytes = std::uint32_t{64} * 1024;
constexpr std::size_t jitStackStart = std::size_t{32} * 1024;
constexpr std::size_t jitStackMaximum = std::size_t{1024} * 1024;

constexpr std::uint32_t alwaysOn = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;

std::string errorMessage(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

RegexMatchError::Reason reasonOf(int code) {
  switch (code) {
    case PCRE2_ERROR_MATCHLIMIT:
      return RegexMatchError::Reason::matchLimit;
    case PCRE2_ERROR_DEPTHLIMIT:
      return RegexMatchError::Reason::depthLimit;
    case PCRE2_ERROR_HEAPLIMIT:
      return RegexMatchError::Reason::heapLimit;
    case PCRE2_ERROR_JIT_STACKLIMIT:
      return RegexMatchError::Reason::stackLimit;
    default:
      return RegexMatchError::Reason::other;
  }
}

[[noreturn]] void throwMatchError(int code) {
  throw RegexMatchError(reasonOf(code), "The regular expression search could not finish: " + errorMessage(code) + ".");
}

/// What every search on this thread uses: a match context with the limits and the JIT stack, and
/// match data that grows to the largest number of groups seen.
class ThreadMatchScratch {
 public:
  ThreadMatchScratch()
      : context_(pcre2_match_context_create(nullptr)),
        stack_(pcre2_jit_stack_create(jitStackStart, jitStackMaximum, nullptr)) {
    if (context_ == nullptr || stack_ == nullptr) throw TextError("Memory for regular expression searches ran out.");
    pcre2_set_match_limit(context_, matchLimit);
    pcre2_set_heap_limit(context_, heapLimitKibibytes);
    pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
  ~ThreadMatchScratch() {
    pcre2_match_data_free(data_);
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
  }
  ThreadMatchScratch(const ThreadMatchScratch&) = delete;
  ThreadMatchScratch& operator=(const ThreadMatchScratch&) = delete;

  pcre2_match_context* context() { return context_; }

  pcre2_match_data* dataFor(std::uint32_t pairs) {
    if (data_ == nullptr || pcre2_get_ovector_count(data_) < pairs) {
      pcre2_match_data_free(data_);
      data_ = pcre2_match_data_create(pairs, nullptr);
      if (data_ == nullptr) throw TextError("Memory for regular expression searches ran out.");
    }
    return data_;
  }

 private:
  pcre2_match_context* context_;
  pcre2_jit_stack* stack_;
  pcre2_match_data* data_ = nullptr;
};

ThreadMatchScratch& threadScratch() {
  thread_local ThreadMatchScratch scratch;
  return scratch;
}

PCRE2_SPTR bytesOf(std::string_view text) {
  static const char empty = 0;
  return reinterpret_cast<PCRE2_SPTR>(text.data() == nullptr ? &empty : text.data());
}

std::uint32_t optionsOf(const RegexOptions& options) {
  std::uint32_t flags = alwaysOn;
  if (options.ignoreCase) flags |= PCRE2_CASELESS;
  if (options.multiline) flags |= PCRE2_MULTILINE;
  if (options.dotMatchesNewlines) flags |= PCRE2_DOTALL;
  return flags;
}

/// A piece of a replacement template: literal text, or the number of a group to insert.
struct TemplatePart {
  std::string literal;
  std::optional<std::size_t> group;
};

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

[[noreturn]] void throwMissingGroup(std::string_view replacementTemplate, std::size_t offset) {
  throw RegexPatternError("The replacement \"" + std::string(replacementTemplate) +
                              "\" refers to a group that the regular expression does not have.",
                          offset);
}

[[noreturn]] void throwLoneDollar(std::string_view replacementTemplate, std::size_t offset) {
  throw RegexPatternError("The replacement \"" + std::string(replacementTemplate) +
                              "\" has a \"$\" without a group after it; write \"\\$\" for a dollar sign.",
                          offset);
}

}  // namespace

struct Regex::Compiled {
  std::string pattern;
  pcre2_code* code = nullptr;
  std::size_t groupCount = 0;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() { pcre2_code_free(code); }

  /// Runs one search from byte `start` into this thread's match data: true for a match, false for
  /// none, and an error for a search that could not finish.
  bool run(std::string_view text, std::size_t start, std::uint32_t flags, pcre2_match_data* data) const {
    const int result = pcre2_match(code, bytesOf(text), text.size(), start, flags, data, threadScratch().context());
    if (result == PCRE2_ERROR_NOMATCH) return false;
    if (result < 0) throwMatchError(result);
    return true;
  }

  bool found(std::string_view text) const {
    return run(text, 0, 0, threadScratch().dataFor(static_cast<std::uint32_t>(groupCount + 1)));
  }

  /// One search from byte `start`. The groups are read out at once, before anything else on this
  /// thread can use its match data.
  std::optional<RegexMatch> search(std::string_view text, std::size_t start, std::uint32_t flags) const {
    pcre2_match_data* data = threadScratch().dataFor(static_cast<std::uint32_t>(groupCount + 1));
    if (!run(text, start, flags, data)) return std::nullopt;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
    std::vector<std::optional<ByteRange>> groups(groupCount + 1);
    for (std::size_t group = 0; group <= groupCount; ++group) {
      const PCRE2_SIZE begin = offsets[2 * group];
      if (begin != PCRE2_UNSET) groups[group] = ByteRange{begin, offsets[2 * group + 1]};
    }
    const ByteRange whole{offsets[0], offsets[1]};
    return RegexMatch(text, whole, std::move(groups));
  }

  /// Calls `visit` with every match from left to right, as `allMatches` describes.
  template <class Visit>
  void forEachMatch(std::string_view text, Visit visit) const {
    std::size_t start = 0;
    std::uint32_t flags = 0;
    while (auto match = search(text, start, flags)) {
      visit(*match);
      start = match->end();
      // After an empty match the next one may not be empty at the same place; the search moves on
      // by whole characters, and over a CR LF at once.
      flags = match->begin() == match->end() ? PCRE2_NOTEMPTY_ATSTART : 0;
    }
  }
};

Regex::Regex(std::string_view pattern, RegexOptions options) {
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::string(pattern);

  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) throw TextError("Memory for compiling a regular expression ran out.");
  pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  compiled->code =
      pcre2_compile(bytesOf(pattern), pattern.size(), optionsOf(options), &errorCode, &errorOffset, context);
  pcre2_compile_context_free(context);
  if (compiled->code == nullptr) {
    throw RegexPatternError("The regular expression does not compile: " + errorMessage(errorCode) + ".", errorOffset);
  }
  // Without the JIT (a platform that lacks it) the interpreter gives the same answers, more slowly.
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);

  std::uint32_t captures = 0;
  pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &captures);
  compiled->groupCount = captures;
  compiled_ = std::move(compiled);
}

const std::string& Regex::pattern() const { return compiled_->pattern; }

std::size_t Regex::groupCount() const { return compiled_->groupCount; }

std::optional<std::size_t> Regex::groupNumber(std::string_view name) const {
  const std::string terminated(name);
  const int number =
      pcre2_substring_number_from_name(compiled_->code, reinterpret_cast<PCRE2_SPTR>(terminated.c_str()));
  if (number <= 0) return std::nullopt;
  return static_cast<std::size_t>(number);
}

bool Regex::matches(std::string_view text) const { return compiled_->found(text); }

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, std::size_t from) const {
  if (from > text.size()) return std::nullopt;
  return compiled_->search(text, from, 0);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  std::vector<RegexMatch> matches;
  compiled_->forEachMatch(text, [&](const RegexMatch& match) { matches.push_back(match); });
  return matches;
}

std::vector<std::string_view> Regex::split(std::string_view text) const {
  std::vector<std::string_view> pieces;
  std::size_t pieceStart = 0;
  compiled_->forEachMatch(text, [&](const RegexMatch& match) {
    if (match.begin() == match.end()) return;
    pieces.push_back(text.substr(pieceStart, match.begin() - pieceStart));
    pieceStart = match.end();
  });
  pieces.push_back(text.substr(pieceStart));
  return pieces;
}

namespace {

/// Reads "$" and the digits of a group number after it, taking digits only while they still name a
/// group, so "$10" is group 1 and a "0" when the pattern has fewer than ten groups.
std::size_t readGroupNumber(std::string_view source, std::size_t& offset, std::size_t groupCount) {
  std::size_t number = static_cast<std::size_t>(source[offset] - '0');
  if (number > groupCount) throwMissingGroup(source, offset);
  ++offset;
  while (offset < source.size() && isDigit(source[offset])) {
    const std::size_t longer = number * 10 + static_cast<std::size_t>(source[offset] - '0');
    if (longer > groupCount) break;
    number = longer;
    ++offset;
  }
  return number;
}

/// The group that "${name}" names: a number, or the name of a named group.
std::optional<std::size_t> groupOfName(std::string_view name, const Regex& regex) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (!name.empty() && error == std::errc() && end == name.data() + name.size()) return number;
  return regex.groupNumber(name);
}

std::vector<TemplatePart> parseTemplate(std::string_view source, const Regex& regex) {
  std::vector<TemplatePart> parts(1);
  const auto addGroup = [&](std::size_t number) {
    parts.push_back({"", number});
    parts.push_back({});
  };
  std::size_t offset = 0;
  while (offset < source.size()) {
    const char byte = source[offset];
    const bool hasNext = offset + 1 < source.size();
    if (byte == '\\' && hasNext) {
      parts.back().literal.push_back(source[offset + 1]);
      offset += 2;
    } else if (byte == '$' && hasNext && source[offset + 1] == '$') {
      parts.back().literal.push_back('$');
      offset += 2;
    } else if (byte == '$' && hasNext && isDigit(source[offset + 1])) {
      ++offset;
      addGroup(readGroupNumber(source, offset, regex.groupCount()));
    } else if (byte == '$' && hasNext && source[offset + 1] == '{') {
      const std::size_t close = source.find('}', offset);
      if (close == std::string_view::npos) throwLoneDollar(source, offset);
      const std::string_view name = source.substr(offset + 2, close - offset - 2);
      const std::optional<std::size_t> number = groupOfName(name, regex);
      if (!number || *number > regex.groupCount()) throwMissingGroup(source, offset);
      addGroup(*number);
      offset = close + 1;
    } else if (byte == '$') {
      throwLoneDollar(source, offset);
    } else {
      parts.back().literal.push_back(byte);
      ++offset;
    }
  }
  return parts;
}

}  // namespace

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
  const std::vector<TemplatePart> parts = parseTemplate(replacementTemplate, *this);
  return replaceAll(text, [&](const RegexMatch& match) {
    std::string replacement;
    for (const TemplatePart& part : parts) {
      replacement.append(part.literal);
      if (part.group) replacement.append(match.group(*part.group).value_or(""));
    }
    return replacement;
  });
}

std::string Regex::replaceAll(std::string_view text,
                              const std::function<std::string(const RegexMatch&)>& replacement) const {
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  compiled_->forEachMatch(text, [&](const RegexMatch& match) {
    result.append(text.substr(copied, match.begin() - copied));
    result.append(replacement(match));
    copied = match.end();
  });
  result.append(text.substr(copied));
  return result;
}

std::string Regex::escaped(std::string_view literal) {
  std::string pattern;
  pattern.reserve(literal.size() * 2);
  for (const char byte : literal) {
    const auto value = static_cast<unsigned char>(byte);
    const bool isPlain = value >= 0x80 || (value >= '0' && value <= '9') || (value >= 'a' && value <= 'z') ||
                         (value >= 'A' && value <= 'Z') || value == '_';
    // A backslash before any other ASCII character other than a letter or digit stands for it.
    if (!isPlain) pattern.push_back('\\');
    pattern.push_back(byte);
  }
  return pattern;
}

}  // namespace tessaryn
