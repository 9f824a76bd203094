// Belongs to markdown_template.hpp: the filling of a template's placeholders with values.

#include "tessaryn/library/notes/markdown_template.hpp"

namespace tessaryn {
namespace {

// One {{key}}: two opening braces, a run without braces, two closing braces.
struct Placeholder {
  std::size_t start = 0;
  std::size_t end = 0;  ///< Just past the closing braces.
  std::string_view key;
};

// The leftmost placeholder at or after `from`, as the expression \{\{([^{}]*)\}\} finds it.
std::optional<Placeholder> nextPlaceholder(std::string_view text, std::size_t from) {
  for (auto start = text.find("{{", from); start != std::string_view::npos; start = text.find("{{", start + 1)) {
    const auto keyEnd = text.find_first_of("{}", start + 2);
    if (keyEnd == std::string_view::npos) return std::nullopt;
    if (text.substr(keyEnd, 2) == "}}")
      return Placeholder{start, keyEnd + 2, text.substr(start + 2, keyEnd - start - 2)};
  }
  return std::nullopt;
}

bool isBlankOnLine(char character) { return character == ' ' || character == '\t'; }

// The line that a placeholder has to itself: from just after the line feed before it (or the start)
// to just after the line feed behind it (or the end). Nothing when anything but spaces and tabs
// shares the line.
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;
};

std::optional<Line> ownLine(std::string_view text, const Placeholder& placeholder) {
  Line line;
  std::size_t before = placeholder.start;
  while (before > 0 && isBlankOnLine(text[before - 1])) --before;
  if (before > 0 && text[before - 1] != '\n') return std::nullopt;
  line.start = before;

  std::size_t after = placeholder.end;
  while (after < text.size() && isBlankOnLine(text[after])) ++after;
  if (after < text.size() && text[after] != '\n') return std::nullopt;
  line.end = after < text.size() ? after + 1 : after;
  return line;
}

// At least the bytes of the filled text: the template and the value of every placeholder in it.
std::size_t filledSizeBound(std::string_view templateText, const MarkdownTemplate::Values& values) {
  std::size_t bytes = templateText.size();
  for (auto placeholder = nextPlaceholder(templateText, 0); placeholder;
       placeholder = nextPlaceholder(templateText, placeholder->end)) {
    if (const auto found = values.find(placeholder->key); found != values.end()) bytes += found->second.size();
  }
  return bytes;
}

}  // namespace

// Byte offsets serve for positions: every character the rule looks at is ASCII, so they fall where
// offsets in UTF-16 units would.
std::string MarkdownTemplate::fill(std::string_view templateText, const Values& values) {
  std::string out;
  // A body of many megabytes is written into its place once, not copied as the text grows.
  out.reserve(filledSizeBound(templateText, values));
  std::size_t cursor = 0;
  for (auto placeholder = nextPlaceholder(templateText, 0); placeholder;
       placeholder = nextPlaceholder(templateText, placeholder->end)) {
    const auto found = values.find(placeholder->key);
    const std::string_view value = found == values.end() ? std::string_view() : std::string_view(found->second);
    if (!value.empty()) {
      out.append(templateText.substr(cursor, placeholder->start - cursor)).append(value);
      cursor = placeholder->end;
      continue;
    }
    const auto line = ownLine(templateText, *placeholder);
    if (line && line->start >= cursor) {
      // The whole line goes, and with it a blank line that would make three line feeds in a row.
      out.append(templateText.substr(cursor, line->start - cursor));
      cursor = line->end;
      if (out.ends_with("\n\n") && cursor < templateText.size() && templateText[cursor] == '\n') ++cursor;
    } else {
      out.append(templateText.substr(cursor, placeholder->start - cursor));
      cursor = placeholder->end;
    }
  }
  out.append(templateText.substr(cursor));
  return out;
}

}  // namespace tessaryn
