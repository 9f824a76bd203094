#pragma once

#include <string>
#include <string_view>

/// Texts written as YAML scalars into the front matter of notes, so that a title or a name can never
/// end the front matter early, add keys or make it unreadable.
namespace tessaryn::YamlScalar {

/// The quoted form: the text between double quotes, with each backslash doubled and each double
/// quote, line feed and carriage return written as \", \n and \r. The characters that YAML allows
/// nowhere in a document (the C0 controls but tab, line feed and carriage return; DEL; the C1
/// controls; U+FFFE and U+FFFF) and U+0085, which YAML would fold into a space, are written as
/// \u and four hexadecimal digits. A text of ordinary characters is just enclosed in quotes.
std::string quoted(std::string_view text);

/// The text as it stands when YAML reads it back as exactly that string, else its quoted form.
/// Standing as it is needs a letter first, nothing but letters, marks, digits, spaces and the
/// characters . - ' ( ) after it, and none of the words that YAML reads as true, false or null.
std::string plainOrQuoted(std::string_view text);

}  // namespace tessaryn::YamlScalar
