// The character repertoires of DIN 91379 that the XJustiz schema uses for free text.
#pragma once

#include <cstdint>
#include <string_view>

enum class TDinDatatype : std::uint8_t { C, D };

// Byte offset of the first character of AText, from the one at AFrom on, that is outside
// ADatatype, or npos. Base letters with the combining marks the datatype lists count as one
// character; a combining mark without such a base is outside. AText must be valid UTF-8.
std::size_t FindOutsideDatatype(
    std::string_view AText, TDinDatatype ADatatype, std::size_t AFrom = 0);
