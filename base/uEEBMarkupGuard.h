// Internal to the XML layer and its tests: a watch on markup that libxml2 would take minutes
// to parse.
#pragma once

#include <cstddef>
#include <string_view>

// libxml2's cost grows with the square of the attributes of one element (each is compared with
// those before it) and of the namespace declarations in scope (each element searches them),
// so a hostile file could hold the program for minutes. The watch looks at the markup of the
// whole text before it is parsed and refuses more than XJustiz messages ever carry.
constexpr std::size_t MaxMarkupAttributes = 100;
constexpr std::size_t MaxDeclarationsInScope = 100;

// Throws EXMLParseError naming the limit that AText passes. Only the markup counts: the same
// characters in values, comments, CDATA and processing instructions count for nothing.
void CheckMarkup(std::string_view AText);
