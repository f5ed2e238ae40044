// Text helpers: blank, trimmed and case rules, strict UTF-8, Unicode white space.
// Text is held as UTF-8; rules that count characters count UTF-16 code units.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// True when nothing remains after removing every character of code 32 or below at both ends.
bool IsBlank(std::string_view AText);

// Removes every character of code 32 or below at both ends.
std::string Trim(std::string_view AText);
std::string_view TrimView(std::string_view AText);

// Equal length and equal once a-z are taken for A-Z; every other character must match.
bool SameText(std::string_view A, std::string_view B);

// Replaces A-Z by a-z; every other character stays.
std::string LowerAscii(std::string_view AText);

// Equal once capital letters are taken for small ones: A-Z and the Latin-1 letters (Ä and ä,
// Ö and ö, Ü and ü, É and é, …), as every disk that ignores case folds them.
bool SameNameIgnoringCase(std::string_view A, std::string_view B);

// Offset of the first byte that breaks strict UTF-8 (overlong forms, surrogates,
// code points above U+10FFFF, a sequence cut off at the end) or is a NUL, which no text
// of the program may hold; npos when valid.
std::size_t FindInvalidUtf8(std::string_view ABytes);

// The first fault of a text: the offset of its first byte (npos: none) and, where it is a
// character XML forbids rather than bytes that break UTF-8, that character.
struct TTextFault {
    std::size_t At = std::string_view::npos;
    std::optional<char32_t> Char = std::nullopt;
};

// The first byte that breaks strict UTF-8 or starts a character that XML forbids in a document:
// a control character other than tab, LF and CR (NUL too), U+FFFE or U+FFFF.
TTextFault FindInvalidXmlText(std::string_view AText);

// Returns ABytes without a leading EF BB BF, as a view into them; throws EEncodingError unless
// the rest is strict UTF-8 of characters XML allows, naming the first fault by its byte number
// in ABytes (the byte-order mark counted) and a forbidden character by its code.
std::string_view DecodeUtf8Strict(std::string_view ABytes);

// Turns each CR LF and each lone CR of AText into one LF, in place, as XML reads line ends;
// returns the new length.
std::size_t ToLineFeeds(std::span<char> AText);

// The code point that starts at APos of valid UTF-8 text; APos moves past it. A sequence
// cut off at the end gives U+FFFD.
char32_t NextCodePoint(std::string_view AText, std::size_t& APos);

// "U+00E4": a character's code as Unicode writes it.
std::string CodePointName(char32_t ACode);

// UTF-8 to UTF-16 code units and back. The input must be valid.
std::u16string Utf8ToUtf16(std::string_view AText);
std::string Utf16ToUtf8(std::u16string_view AText);

// Control white space, U+0085 and the separators (Zs, Zl, Zp) of Unicode.
bool IsUnicodeWhiteSpace(char32_t C);

// AText without Unicode white space at both ends.
std::string_view TrimUnicodeWhiteSpace(std::string_view AText);
