// Text and file helpers shared by the message service and the PDF writer.
// Text is held as UTF-8; rules that count characters count UTF-16 code units.
#pragma once

#include <string>
#include <string_view>

// True when nothing remains after removing every character of code 32 or below at both ends.
bool IsBlank(std::string_view AText);

// Removes every character of code 32 or below at both ends.
std::string Trim(std::string_view AText);

// Equal length and equal once a-z are taken for A-Z; every other character must match.
bool SameText(std::string_view A, std::string_view B);

// Replaces A-Z by a-z; every other character stays.
std::string LowerAscii(std::string_view AText);

// Offset of the first byte that breaks strict UTF-8 (overlong forms, surrogates,
// code points above U+10FFFF, a sequence cut off at the end) or is a NUL, which no text
// of the program may hold; npos when valid.
std::size_t FindInvalidUtf8(std::string_view ABytes);

// Returns ABytes without a leading EF BB BF; throws EEncodingError unless the rest is strict
// UTF-8 without a NUL byte.
std::string_view DecodeUtf8Strict(std::string_view ABytes);

// The code point that starts at APos of valid UTF-8 text; APos moves past it. A sequence
// cut off at the end gives U+FFFD.
char32_t NextCodePoint(std::string_view AText, std::size_t& APos);

// UTF-8 to UTF-16 code units and back. The input must be valid.
std::u16string Utf8ToUtf16(std::string_view AText);
std::string Utf16ToUtf8(std::u16string_view AText);

// Whole file as bytes. Throws EFileError naming the path and the system's reason.
std::string ReadFileBytes(const std::string& AFileName);

// True for an existing regular file (symbolic links followed; a folder is no file).
bool FileExists(const std::string& AFileName);

// Creates the folder part of AFileName (up to its last "/") with every missing parent.
// Failures are ignored: writing the file then reports them.
void ForceDirectoriesOf(const std::string& AFileName);

// Writes ABytes to a temporary file in the target's folder and renames it over the
// target, so a failure leaves an existing file intact and no temporary file behind.
// Throws EFileError naming the path and the system's reason.
void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes);
