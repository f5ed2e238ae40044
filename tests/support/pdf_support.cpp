/*
 * Reads back what a generated PDF shows, for the tests. RunCommand and ShellQuote drive the
 * external tools qpdf and pdftotext. ContentLines splits the first stream into lines decoded to
 * UTF-8, and ShownText takes the string a line shows. ExpectReadablePdf ties them together: it
 * checks the file's structure, then compares pdftotext's lines, in order, with the texts of the
 * content lines.
 */
#include "pdf_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

// Only standard output is read, so callers append 2>&1 to capture error text. AStatus is the exit
// code after a normal exit, and -1 when the pipe cannot be opened or the command ends by a signal.
std::string RunCommand(const std::string& ACommand, int& AStatus)
{
    std::string Output;
    FILE* Pipe = ::popen(ACommand.c_str(), "r");
    if (Pipe == nullptr) {
        AStatus = -1;
        return Output;
    }
    std::array<char, 4096> Buffer {};
    std::size_t Got;
    while ((Got = std::fread(Buffer.data(), 1, Buffer.size(), Pipe)) > 0)
        Output.append(Buffer.data(), Got);
    const int Status = ::pclose(Pipe);
    AStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Output;
}

// Single quotes stop the shell from expanding anything. Each embedded quote closes the quoting,
// adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& AText)
{
    std::string Result = "'";
    for (const char C : AText)
        Result += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Result + "'";
}

namespace {

// Windows-1252 bytes 0x80 to 0x9F as code points; 0 where the code page has none.
constexpr char32_t HighBytes[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

void AppendUtf8(std::string& AText, char32_t ACp)
{
    if (ACp < 0x80) {
        AText += static_cast<char>(ACp);
    } else if (ACp < 0x800) {
        AText += static_cast<char>(0xC0 | (ACp >> 6));
        AText += static_cast<char>(0x80 | (ACp & 0x3F));
    } else {
        AText += static_cast<char>(0xE0 | (ACp >> 12));
        AText += static_cast<char>(0x80 | ((ACp >> 6) & 0x3F));
        AText += static_cast<char>(0x80 | (ACp & 0x3F));
    }
}

} // namespace

std::vector<std::string> ContentLines(const std::string& APdfBytes)
{
    // Only the first stream is read. If Begin is npos, the search from it is npos as well, so the
    // single check below covers both.
    const std::size_t Begin = APdfBytes.find("stream\n");
    const std::size_t End = APdfBytes.find("endstream", Begin);
    if (Begin == std::string::npos || End == std::string::npos)
        return {};
    // A line end inside a string literal belongs to the text, not to the stream's lines.
    std::vector<std::string> Lines;
    std::string Line;
    // Counts the open string literals. While it is above 0, a line end stays inside Line.
    int Depth = 0;
    for (std::size_t I = Begin + 7; I < End; ++I) {
        const auto C = static_cast<unsigned char>(APdfBytes[I]);
        if (C == '\n' && Depth == 0) {
            Lines.push_back(Line);
            Line.clear();
            continue;
        }
        // An escape and the byte after it are copied undecoded and never change Depth, so \( and
        // \) keep the count balanced.
        if (C == '\\' && I + 1 < End) {
            Line += static_cast<char>(C);
            Line += APdfBytes[++I];
            continue;
        }
        Depth += C == '(' ? 1 : C == ')' ? -1 : 0;
        // Bytes 0x80 to 0x9F go through the table. Every other byte is its own code point, so 0xE4
        // becomes the two bytes C3 A4.
        AppendUtf8(Line, C >= 0x80 && C < 0xA0 ? HighBytes[C - 0x80] : C);
    }
    // Text after the last line end is not returned, so the test flags it.
    EXPECT_TRUE(Line.empty()) << "the content text ends with a line end";
    return Lines;
}

// Takes what lies between the first " Td (" and the last ") Tj ET", dropping each backslash and
// keeping the byte after it, so a\(b\) gives a(b).
std::string ShownText(const std::string& AContentLine)
{
    const std::size_t Open = AContentLine.find(" Td (");
    const std::size_t Close = AContentLine.rfind(") Tj ET");
    if (Open == std::string::npos || Close == std::string::npos)
        return {};
    std::string Text;
    for (std::size_t I = Open + 5; I < Close; ++I) {
        if (AContentLine[I] == '\\')
            ++I;
        Text += AContentLine[I];
    }
    return Text;
}

void ExpectReadablePdf(const std::string& AFileName, const std::vector<std::string>& AContentLines)
{
    int Status = 0;
    const std::string Check = RunCommand("qpdf --check " + ShellQuote(AFileName) + " 2>&1", Status);
    EXPECT_EQ(Status, 0) << Check;
    EXPECT_NE(Check.find("No syntax or stream encoding errors found"), std::string::npos) << Check;

    // pdftotext shows no control characters, runs of blanks as one, and no blanks at the ends.
    auto Simplified = [](const std::string& AText) {
        std::string Result;
        for (const char C : AText) {
            // Bytes from 0x80 upward are compared as unsigned, so the UTF-8 text stays.
            if (static_cast<unsigned char>(C) < 32
                || (C == ' ' && (Result.empty() || Result.back() == ' ')))
                continue;
            Result += C;
        }
        if (!Result.empty() && Result.back() == ' ')
            Result.pop_back();
        return Result;
    };
    std::vector<std::string> Expected;
    for (const std::string& Line : AContentLines) {
        const std::string Shown = Simplified(ShownText(Line));
        if (!Shown.empty())
            Expected.push_back(Shown);
    }
    const std::string Text = RunCommand(
        "pdftotext -raw -nopgbrk -enc UTF-8 " + ShellQuote(AFileName) + " - 2>&1", Status);
    EXPECT_EQ(Status, 0) << Text;
    std::vector<std::string> Read;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty())
            Read.push_back(Line);
    // A different count stops the test, because the lines could no longer be paired by index.
    ASSERT_EQ(Read.size(), Expected.size()) << Text;
    for (std::size_t I = 0; I < Read.size(); ++I) {
        // pdftotext leaves out what lies beyond the page's right edge.
        if (Read[I] != Expected[I]) {
            // A difference passes only when the expected text is over 100 bytes long and starts
            // with what was read.
            EXPECT_TRUE(Expected[I].size() > 100 && Expected[I].starts_with(Read[I]))
                << "read:     " << Read[I] << "\nexpected: " << Expected[I];
        }
    }
}

void ExpectReadablePdf(const std::string& AFileName)
{
    ExpectReadablePdf(AFileName, ContentLines(ReadAll(AFileName)));
}

// glibc's newlocale keeps the list it splits from LOCPATH, which the locale test sets;
// LeakSanitizer is told to let that one go.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name is the sanitizer's hook.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
