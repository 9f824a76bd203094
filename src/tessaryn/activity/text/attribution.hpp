#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tessaryn::ActivityAttribution {

/// What the recorder writes in front of a statement it saw on screen.
inline constexpr std::array<std::string_view, 2> statementPrefixes{"Captured statement: ", "The document states that "};

/// The same, and the labels of a request or a question seen on screen whose author is not known.
inline constexpr std::array<std::string_view, 4> labelPrefixes{
    "Captured statement: ",
    "The document states that ",
    "Visible request (author unverified): ",
    "Visible question (author unverified): ",
};

/// `text` without the first of `prefixes` that it starts with, letter case counting. One prefix at
/// most is removed: a second one behind it stays.
std::string_view withoutFirstOf(std::string_view text, std::span<const std::string_view> prefixes);

/// A lower-cased text without "captured statement: " and then without "the document states that ",
/// each at most once and in that order, so that a text carrying both loses both.
std::string_view withoutLowercasedPrefixes(std::string_view lowered);

}  // namespace tessaryn::ActivityAttribution
