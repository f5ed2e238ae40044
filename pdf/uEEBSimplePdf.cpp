#include "uEEBSimplePdf.h"

#include "uEEBFiles.h"
#include "uEEBText.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// --- Bytes of the file

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five positions the code page leaves
// undefined. Every other byte stands for the code point of the same value.
constexpr std::array<char16_t, 32> CP1252High = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

char Windows1252Byte(char16_t AUnit)
{
    if (AUnit < 0x80 || (AUnit >= 0xA0 && AUnit <= 0xFF))
        return static_cast<char>(AUnit);
    for (std::size_t I = 0; I < CP1252High.size(); ++I)
        if (CP1252High[I] != 0 && CP1252High[I] == AUnit)
            return static_cast<char>(0x80 + I);
    return '?';
}

// One byte per UTF-16 code unit, so a character beyond U+FFFF gives "??".
std::string ToWindows1252(std::string_view AText)
{
    bool Ascii = true;
    for (const char C : AText)
        Ascii = Ascii && static_cast<unsigned char>(C) < 0x80;
    if (Ascii)
        return std::string(AText);
    std::string Result;
    for (const char16_t Unit : Utf8ToUtf16(AText))
        Result += Windows1252Byte(Unit);
    return Result;
}

// One 20-byte cross-reference entry.
std::string XrefEntry(std::size_t AOffset, int AGeneration, char AType)
{
    std::array<char, 32> Buffer {};
    std::snprintf(Buffer.data(), Buffer.size(), "%010llu %05d %c \n",
        static_cast<unsigned long long>(AOffset), AGeneration, AType);
    return Buffer.data();
}

} // namespace

std::string PdfNum(double AValue)
{
    // Large enough for any double in fixed notation; "+ 0.0" turns -0 into 0.
    std::array<char, 400> Buffer {};
    const auto Result = std::to_chars(
        Buffer.data(), Buffer.data() + Buffer.size(), AValue + 0.0, std::chars_format::fixed, 2);
    return std::string(Buffer.data(), Result.ptr);
}

std::string EscapePdfString(const std::string& AText)
{
    std::string Result;
    Result.reserve(AText.size());
    for (const char C : AText) {
        if (C == '\\' || C == '(' || C == ')')
            Result += '\\';
        Result += C;
    }
    return Result;
}

std::string PdfText(const std::string& AText) { return EscapePdfString(AText); }

void TSimplePdf::AddTextLine(
    const char* AFont, double& AY, double AX, const std::string& AText, int ASize)
{
    FPagesContent.push_back(std::string("BT /") + AFont + " " + std::to_string(ASize) + " Tf "
        + PdfNum(AX) + " " + PdfNum(AY) + " Td (" + PdfText(AText) + ") Tj ET");
    AY -= static_cast<double>(ASize) + 5;
}

void TSimplePdf::AddLine(double& AY, double AX, const std::string& AText, int ASize)
{
    AddTextLine("F1", AY, AX, AText, ASize);
}

void TSimplePdf::AddBoldLine(double& AY, double AX, const std::string& AText, int ASize)
{
    AddTextLine("F2", AY, AX, AText, ASize);
}

void TSimplePdf::AddBox(double X, double Y, double W, double H)
{
    FPagesContent.push_back(
        PdfNum(X) + " " + PdfNum(Y) + " " + PdfNum(W) + " " + PdfNum(H) + " re S");
}

std::string TSimplePdf::FileBytes() const
{
    std::string Content;
    for (const std::string& Line : FPagesContent)
        Content += Line + "\n";

    // Objects; the last three refer to numbers known only once all are registered.
    std::vector<std::string> Objects;
    const auto AddObject = [&Objects](const std::string& ABody) {
        Objects.push_back(ABody);
        return static_cast<int>(Objects.size());
    };
    const int FontRegular = AddObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const int FontBold = AddObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    // One byte per UTF-16 code unit in the file, so that is the stream's length.
    const int Contents = AddObject("<< /Length " + std::to_string(Utf8ToUtf16(Content).size())
        + " >>\nstream\n" + Content + "endstream");
    const int Page = AddObject("");
    const int Pages = AddObject("");
    const int Catalog = AddObject("");
    Objects[Page - 1] = "<< /Type /Page /Parent " + std::to_string(Pages)
        + " 0 R /MediaBox [0 0 595 842] " + "/Resources << /Font << /F1 "
        + std::to_string(FontRegular) + " 0 R /F2 " + std::to_string(FontBold)
        + " 0 R >> >> /Contents " + std::to_string(Contents) + " 0 R >>";
    Objects[Pages - 1] = "<< /Type /Pages /Kids [" + std::to_string(Page) + " 0 R] /Count 1 >>";
    Objects[Catalog - 1] = "<< /Type /Catalog /Pages " + std::to_string(Pages) + " 0 R >>";

    std::string File = "%PDF-1.4\n";

    // Objects, each offset noted as its "N 0 obj" line begins.
    std::vector<std::size_t> Offsets;
    for (std::size_t I = 0; I < Objects.size(); ++I) {
        Offsets.push_back(File.size());
        File += std::to_string(I + 1) + " 0 obj\n" + ToWindows1252(Objects[I]) + "\nendobj\n";
    }

    // Cross-reference table: the free head, then one 20-byte line per object.
    const std::size_t Xref = File.size();
    File += "xref\n0 " + std::to_string(Objects.size() + 1) + "\n";
    File += XrefEntry(0, 65535, 'f');
    for (const std::size_t Offset : Offsets)
        File += XrefEntry(Offset, 0, 'n');

    File += "trailer\n<< /Size " + std::to_string(Objects.size() + 1) + " /Root "
        + std::to_string(Catalog) + " 0 R >>\n";
    File += "startxref\n" + std::to_string(Xref) + "\n%%EOF";

    return File;
}

void TSimplePdf::SaveToFile(const std::string& AFileName)
{
    const std::string File = FileBytes();
    ForceDirectoriesOf(AFileName);
    WriteFileAtomic(AFileName, File);
}
