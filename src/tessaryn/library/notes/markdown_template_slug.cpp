// Belongs to markdown_template.hpp: the slug of a text, as file names use it.

#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/library/notes/markdown_template.hpp"

namespace tessaryn {
namespace {

bool isKeptInSlugs(char character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
         (character >= '0' && character <= '9') || character == '.' || character == '_' || character == '-';
}

void collapseUnderscores(std::string& text) {
  std::string collapsed;
  collapsed.reserve(text.size());
  for (const char character : text) {
    if (character == '_' && collapsed.ends_with('_')) continue;
    collapsed += character;
  }
  text = std::move(collapsed);
}

}  // namespace

// Each character is a whole grapheme cluster, so a letter with a combining accent is dropped whole
// rather than leaving its base letter behind.
std::string MarkdownTemplate::slug(std::string_view text) {
  std::string out;
  for (const std::string_view character : Characters(text)) {
    if (character.size() != 1) continue;
    if (character.front() == ' ') {
      out += '_';
    } else if (isKeptInSlugs(character.front())) {
      out += character.front();
    }
  }
  collapseUnderscores(out);
  const auto first = out.find_first_not_of('_');
  if (first == std::string::npos) return "untitled";
  const auto last = out.find_last_not_of('_');
  return out.substr(first, last - first + 1);
}

}  // namespace tessaryn
