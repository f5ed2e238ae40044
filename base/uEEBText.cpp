/*
 * Helpers over UTF-8 byte strings: trimming and blank tests treat every byte of 32 or below as
 * blank, and case comparisons fold ASCII and, in SameNameIgnoringCase, the two-byte Latin-1
 * capitals. One templated scanner checks strict UTF-8 and, for XML, forbidden characters;
 * DecodeUtf8Strict strips a byte-order mark, runs it and turns the first fault into an
 * EEncodingError with a byte number counted from 1. NextCodePoint decodes without checking, so the
 * UTF-16 conversions and TrimUnicodeWhiteSpace rely on text that has already passed that check.
 */
#include "uEEBText.h"

#include "uEEBTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Compared as unsigned, so every byte of a multi-byte UTF-8 character is above 32 and never counts
// as blank.
bool IsControlOrBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

// AByteNumber counts from 1 at the first byte of the input, a byte-order mark included.
[[noreturn]] void ThrowInvalidUtf8(std::size_t AByteNumber)
{
    throw EEncodingError("Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte "
        + std::to_string(AByteNumber) + ".");
}

[[noreturn]] void ThrowNonXmlChar(char32_t ACode, std::size_t AByteNumber)
{
    const std::string Where = "Die Datei enthält bei Byte " + std::to_string(AByteNumber);
    // A parser would take a NUL for the end of the text and ignore the rest unseen.
    if (ACode == 0)
        throw EEncodingError(Where + " ein Nullbyte, das in XML nicht erlaubt ist.");
    throw EEncodingError(Where + (ACode < 0x20 ? " das Steuerzeichen " : " das Zeichen ")
        + CodePointName(ACode) + ", das in XML nicht erlaubt ist.");
}

} // namespace

bool IsBlank(std::string_view AText)
{
    for (char C : AText)
        if (!IsControlOrBlank(C))
            return false;
    return true;
}

std::string_view TrimView(std::string_view AText)
{
    std::size_t B = 0, E = AText.size();
    while (B < E && IsControlOrBlank(AText[B]))
        ++B;
    while (E > B && IsControlOrBlank(AText[E - 1]))
        --E;
    return AText.substr(B, E - B);
}

std::string Trim(std::string_view AText) { return std::string(TrimView(AText)); }

bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (UpperAscii(A[I]) != UpperAscii(B[I]))
            return false;
    return true;
}

std::string LowerAscii(std::string_view AText)
{
    std::string Result(AText);
    for (char& C : Result)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Result;
}

bool SameNameIgnoringCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        // C3 80 to C3 9E are À to Þ (but C3 97, "×"); their small letters are 20 above.
        if (A[I] == '\xC3' && B[I] == '\xC3' && I + 1 < A.size()) {
            // Both sides must have C3 at the same place for this branch. For example, Ä (C3 84)
            // and ä (C3 A4): 0x84 lies in range and becomes 0xA4, so the two match, while C3 97
            // and C3 B7 stay apart.
            const auto Small = [](char AByte) {
                const auto C = static_cast<unsigned char>(AByte);
                return C >= 0x80 && C <= 0x9E && C != 0x97 ? static_cast<unsigned char>(C + 0x20)
                                                           : C;
            };
            if (Small(A[I + 1]) != Small(B[I + 1]))
                return false;
            ++I;
        } else if (UpperAscii(A[I]) != UpperAscii(B[I]))
            return false;
    }
    return true;
}

namespace {

// One pass over the bytes for the first that breaks strict UTF-8 or is a NUL; with AXmlChars
// also the first character XML forbids.
template <bool AXmlChars> TTextFault FindFault(std::string_view ABytes)
{
    const auto* P = reinterpret_cast<const unsigned char*>(ABytes.data());
    const std::size_t N = ABytes.size();
    std::size_t I = 0;
    while (I < N) {
        // Most of a message is ASCII of code 32 and above: eight such bytes are passed at once.
        constexpr std::uint64_t High = 0x8080808080808080, Blanks = 0x2020202020202020;
        std::uint64_t Word = 0;
        if (I + 8 <= N && (std::memcpy(&Word, P + I, 8), (Word & High) == 0)
            && ((Word - Blanks) & ~Word & High) == 0) {
            I += 8;
            continue;
        }
        const unsigned char C = P[I];
        if (C < 0x80) {
            // Only NUL and, for XML, the controls other than tab, LF and CR are reported, and they
            // carry their character; other ASCII is accepted.
            if (C < 0x20 && (C == 0 || (AXmlChars && C != '\t' && C != '\n' && C != '\r')))
                return { I, C };
            ++I;
            continue;
        }
        std::size_t Len;
        // For example, E0 9F 80 would be an overlong form of a two-byte character: 0x9F is below
        // Lo 0xA0, so it fails at the E0.
        unsigned char Lo = 0x80, Hi = 0xBF; // allowed range of the second byte
        if (C >= 0xC2 && C <= 0xDF)
            Len = 2;
        else if (C >= 0xE0 && C <= 0xEF) {
            Len = 3;
            if (C == 0xE0)
                Lo = 0xA0; // no overlong forms
            if (C == 0xED)
                Hi = 0x9F; // no surrogates
        } else if (C >= 0xF0 && C <= 0xF4) {
            Len = 4;
            if (C == 0xF0)
                Lo = 0x90;
            if (C == 0xF4)
                Hi = 0x8F; // nothing above U+10FFFF
        } else
            return { I };
        // A sequence cut off by the end is reported at its lead byte, before any byte past N is
        // read.
        if (I + Len > N)
            return { I };
        if (P[I + 1] < Lo || P[I + 1] > Hi)
            return { I };
        for (std::size_t K = 2; K < Len; ++K)
            if ((P[I + K] & 0xC0) != 0x80)
                return { I };
        // Len is 3 here, so P[I + 2] exists; EF BF BE and EF BF BF are U+FFFE and U+FFFF.
        if (AXmlChars && C == 0xEF && P[I + 1] == 0xBF && P[I + 2] >= 0xBE)
            return { I, P[I + 2] == 0xBE ? 0xFFFEu : 0xFFFFu };
        I += Len;
    }
    return {};
}

} // namespace

std::size_t FindInvalidUtf8(std::string_view ABytes) { return FindFault<false>(ABytes).At; }

TTextFault FindInvalidXmlText(std::string_view AText) { return FindFault<true>(AText); }

std::string_view DecodeUtf8Strict(std::string_view ABytes)
{
    // Fault offsets are taken after the mark, so Mark is added back: a fault at the first byte
    // after a mark is reported as byte 4.
    const std::size_t Mark = ABytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    ABytes.remove_prefix(Mark);
    const TTextFault Fault = FindInvalidXmlText(ABytes);
    if (Fault.At == std::string_view::npos)
        return ABytes;
    if (Fault.Char)
        ThrowNonXmlChar(*Fault.Char, Mark + Fault.At + 1);
    ThrowInvalidUtf8(Mark + Fault.At + 1);
}

std::size_t ToLineFeeds(std::span<char> AText)
{
    // Without any CR the text stays as it is and keeps its length.
    const void* Cr = std::memchr(AText.data(), '\r', AText.size());
    if (!Cr)
        return AText.size();
    const auto First = AText.begin() + (static_cast<const char*>(Cr) - AText.data());
    auto Out = First;
    // Out never gets ahead of In, so each write lands on a byte already read. For example,
    // "a\r\nb" becomes "a\nb" and 3 is returned.
    for (auto In = First; In != AText.end(); ++In) {
        if (*In != '\r') {
            *Out++ = *In;
            continue;
        }
        *Out++ = '\n';
        if (In + 1 != AText.end() && In[1] == '\n')
            ++In;
    }
    return static_cast<std::size_t>(Out - AText.begin());
}

std::string CodePointName(char32_t ACode)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "U+%04X", static_cast<unsigned>(ACode));
    return Buffer;
}

char32_t NextCodePoint(std::string_view AText, std::size_t& APos)
{
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(AText[I]); };
    const unsigned char Lead = Byte(APos);
    // The length comes from the lead byte alone; for example, C3 gives 2 and F0 gives 4.
    const std::size_t Len = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
    if (APos + Len > AText.size()) {
        APos = AText.size();
        return 0xFFFD;
    }
    // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. For
    // example, C3 A4 gives (0x03 << 6) | 0x24 = 0xE4.
    char32_t Cp = Len == 1 ? Lead : Lead & (0x7Fu >> Len);
    for (std::size_t K = 1; K < Len; ++K)
        Cp = (Cp << 6) | (Byte(APos + K) & 0x3Fu);
    APos += Len;
    return Cp;
}

std::u16string Utf8ToUtf16(std::string_view AText)
{
    std::u16string Result;
    // A character never takes fewer UTF-8 bytes than UTF-16 units, so the byte count is enough
    // room.
    Result.reserve(AText.size());
    for (std::size_t I = 0; I < AText.size();) {
        char32_t Cp = NextCodePoint(AText, I);
        // For example, U+1F600 minus 0x10000 is 0xF600: the high unit is 0xD800 + 0x3D = 0xD83D
        // and the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (Cp >= 0x10000) {
            Cp -= 0x10000;
            Result.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
            Result.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
        } else
            Result.push_back(static_cast<char16_t>(Cp));
    }
    return Result;
}

std::string Utf16ToUtf8(std::u16string_view AText)
{
    std::string Result;
    Result.reserve(AText.size());
    for (std::size_t I = 0; I < AText.size(); ++I) {
        char32_t Cp = AText[I];
        if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < AText.size() && AText[I + 1] >= 0xDC00
            && AText[I + 1] <= 0xDFFF) {
            Cp = 0x10000 + ((Cp - 0xD800) << 10) + (AText[I + 1] - 0xDC00);
            ++I;
        } else if (Cp >= 0xD800 && Cp <= 0xDFFF)
            Cp = 0xFFFD; // lone surrogate
        if (Cp < 0x80)
            Result.push_back(static_cast<char>(Cp));
        else if (Cp < 0x800) {
            Result.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else if (Cp < 0x10000) {
            Result.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else {
            Result.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        }
    }
    return Result;
}

bool IsUnicodeWhiteSpace(char32_t C)
{
    return (C >= 0x09 && C <= 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || C == 0x1680
        || (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F
        || C == 0x3000;
}

std::string_view TrimUnicodeWhiteSpace(std::string_view AText)
{
    while (!AText.empty()) {
        // NextCodePoint moves End from 0 to the length of the first character, which is then
        // dropped if it is white space.
        std::size_t End = 0;
        if (!IsUnicodeWhiteSpace(NextCodePoint(AText, End)))
            break;
        AText.remove_prefix(End);
    }
    while (!AText.empty()) {
        // Steps back over continuation bytes to the lead of the last character. For example, in
        // "a" followed by C2 A0, Start stops at 1, U+00A0 is decoded and two bytes go.
        std::size_t Start = AText.size() - 1;
        while (Start > 0 && (static_cast<unsigned char>(AText[Start]) & 0xC0) == 0x80)
            --Start;
        std::size_t End = Start;
        if (!IsUnicodeWhiteSpace(NextCodePoint(AText, End)))
            break;
        AText.remove_suffix(AText.size() - Start);
    }
    return AText;
}
