// The PDF writer: number format, escaping, content lines, file bytes and atomic saving.
#include "pdf_support.h"

#include "uEEBPdfBuilder.h"
#include "uEEBSimplePdf.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The cross-reference table and startxref point at what they name.
void ExpectConsistentXref(const std::string& APdf)
{
    // The file must end exactly in "\n%%EOF"; the number after the last "startxref\n" (10
    // characters, hence the +10) is then taken as the byte offset where the literal "xref\n" must
    // stand.
    ASSERT_TRUE(APdf.ends_with("\n%%EOF"));
    const std::size_t StartXref = APdf.rfind("startxref\n");
    ASSERT_NE(StartXref, std::string::npos);
    const std::size_t Xref = std::stoul(APdf.substr(StartXref + 10));
    ASSERT_EQ(APdf.compare(Xref, 5, "xref\n"), 0);
    // Assumes a single subsection that starts at object 0, so its count is the total number of
    // entries, 7 in the worked example.
    const std::size_t CountAt = Xref + 7; // after "xref\n0 "
    const std::size_t Count = std::stoul(APdf.substr(CountAt));
    // Each table entry is exactly 20 bytes, its line end included, so stepping by 20 from the
    // first line after the subsection header reaches every entry in turn.
    std::size_t Entry = APdf.find('\n', CountAt) + 1;
    // Entry 0 must be the head of the free list with generation 65535.
    EXPECT_EQ(APdf.substr(Entry, 20), "0000000000 65535 f \n");
    for (std::size_t Number = 1; Number < Count; ++Number) {
        Entry += 20;
        const std::string Line = APdf.substr(Entry, 20);
        // Every later entry must be in use with generation 0; only its first 10 digits, the
        // offset, vary.
        ASSERT_EQ(Line.substr(10), " 00000 n \n") << Line;
        const std::size_t Offset = std::stoul(Line.substr(0, 10));
        const std::string Head = std::to_string(Number) + " 0 obj\n";
        // The offset of entry N must point at "N 0 obj\n". In the worked example entry 1 is 9, the
        // length of "%PDF-1.4\n", so object 1 follows the header directly.
        EXPECT_EQ(APdf.compare(Offset, Head.size(), Head), 0) << "object " << Number;
    }
    // After the loop Entry is the last entry, and "trailer\n" must follow it with no gap. With a
    // count of 1 the loop never runs and the trailer follows entry 0.
    EXPECT_EQ(APdf.compare(Entry + 20, 8, "trailer\n"), 0);
}

// Always two decimals with a point and no grouping; negative zero prints as "0.00", without a
// sign.
TEST(PdfNum, TwoDecimalsWithAPoint)
{
    const std::pair<double, const char*> Cases[] = { { 50, "50.00" }, { 735, "735.00" },
        { 0.5, "0.50" }, { -12.25, "-12.25" }, { -5, "-5.00" }, { 0.25, "0.25" }, { 0, "0.00" },
        { -0.0, "0.00" }, { 1234567, "1234567.00" } };
    for (const auto& [Value, Text] : Cases)
        EXPECT_EQ(PdfNum(Value), Text) << Value;
}

// The case "\\(" proves the order: the input backslash is doubled before the parenthesis gets its
// own backslash, giving three backslashes and a parenthesis. Line breaks and tabs pass raw, and
// PdfText must give the same bytes for all these inputs.
TEST(EscapePdfString, BackslashesFirstThenParentheses)
{
    const std::pair<const char*, const char*> Cases[] = { { "a\\b (x)", "a\\\\b \\(x\\)" },
        { "Empfänger (neu)", "Empfänger \\(neu\\)" }, { "\\(", "\\\\\\(" }, { "))", "\\)\\)" },
        { "Zeile\nzwei\tTab\r", "Zeile\nzwei\tTab\r" }, { "", "" } };
    for (const auto& [Text, Escaped] : Cases) {
        EXPECT_EQ(EscapePdfString(Text), Escaped) << Text;
        EXPECT_EQ(PdfText(Text), Escaped) << Text;
    }
}

TEST(SimplePdf, WorkedExampleByteForByte)
{
    const TTempDir Dir;
    TSimplePdf Pdf;
    double Y = 735;
    // The line is drawn at the Y it was given (735 in the stream), then Y drops by the font size
    // plus 5. Every case here shows this: 11 gives 16, 10 gives 15, 16 gives 21 and 3 gives 8.
    Pdf.AddBoldLine(Y, 60, "Empfänger (neu)", 11);
    EXPECT_EQ(Y, 719);
    Pdf.AddBox(45, 575, 505, 190);
    Pdf.SaveToFile(Dir.Path("example.pdf"));

    // Object order is fixed: regular font F1, bold font F2, content stream, page, page tree,
    // catalog. /Length 87 is the 55-byte text line plus the 32-byte box line, and the German
    // letter is one byte.
    const std::string Expected
        = "%PDF-1.4\n"
          "1 0 obj\n"
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n"
          "endobj\n"
          "2 0 obj\n"
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\n"
          "endobj\n"
          "3 0 obj\n"
          "<< /Length 87 >>\n"
          "stream\n"
          "BT /F2 11 Tf 60.00 735.00 Td (Empf\xE4"
          "nger \\(neu\\)) Tj ET\n"
          "45.00 575.00 505.00 190.00 re S\n"
          "endstream\n"
          "endobj\n"
          "4 0 obj\n"
          "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 1 0 R "
          "/F2 2 0 R >> >> /Contents 3 0 R >>\n"
          "endobj\n"
          "5 0 obj\n"
          "<< /Type /Pages /Kids [4 0 R] /Count 1 >>\n"
          "endobj\n"
          "6 0 obj\n"
          "<< /Type /Catalog /Pages 5 0 R >>\n"
          "endobj\n"
          "xref\n"
          "0 7\n"
          "0000000000 65535 f \n"
          "0000000009 00000 n \n"
          "0000000106 00000 n \n"
          "0000000208 00000 n \n"
          "0000000344 00000 n \n"
          "0000000480 00000 n \n"
          "0000000537 00000 n \n"
          "trailer\n"
          "<< /Size 7 /Root 6 0 R >>\n"
          "startxref\n"
          "586\n"
          "%%EOF";
    const std::string Written = ReadAll(Dir.Path("example.pdf"));
    // 788 bytes in all; the startxref offset 586 is checked separately below, so a wrong count and
    // a wrong offset fail apart.
    EXPECT_EQ(Written.size(), 788u);
    EXPECT_EQ(Written, Expected);
    EXPECT_EQ(Written.compare(586, 4, "xref"), 0);
    ExpectConsistentXref(Written);
    ExpectReadablePdf(Dir.Path("example.pdf"), ContentLines(Written));
}

// Draw gets the writer and the running Y by reference. StartY and EndY check how far the drawing
// moved Y; Content is the exact stream the case expects.
struct TWriterCase {
    const char* Name;
    std::function<void(TSimplePdf&, double&)> Draw;
    double StartY;
    double EndY;
    std::string Content; // content text as written, Windows-1252 bytes
};

class SimplePdfContent : public testing::TestWithParam<TWriterCase> { };

// Each case saves a file; its content stream must be exactly the expected bytes.
TEST_P(SimplePdfContent, WritesExactBytes)
{
    const TWriterCase& Case = GetParam();
    const TTempDir Dir;
    TSimplePdf Pdf;
    double Y = Case.StartY;
    Case.Draw(Pdf, Y);
    EXPECT_EQ(Y, Case.EndY);
    Pdf.SaveToFile(Dir.Path("content.pdf"));

    const std::string Written = ReadAll(Dir.Path("content.pdf"));
    // The whole content object must appear, with /Length equal to the byte count of Content. For
    // NothingAdded that is "/Length 0" and an empty stream.
    const std::string Stream = "3 0 obj\n<< /Length " + std::to_string(Case.Content.size())
        + " >>\nstream\n" + Case.Content + "endstream\nendobj\n";
    EXPECT_NE(Written.find(Stream), std::string::npos) << Written;
    EXPECT_TRUE(Written.starts_with("%PDF-1.4\n1 0 obj\n"));
    ExpectConsistentXref(Written);
    ExpectReadablePdf(Dir.Path("content.pdf"), ContentLines(Written));
}

// Each row's Content is the raw stream text, and EndY minus StartY is the line step worked out in
// the example test.
const TWriterCase WriterCases[] = {
    { "NothingAdded", [](TSimplePdf&, double&) {}, 800, 800, "" },
    { "EscapedInOrder",
        [](TSimplePdf& P, double& Y) { P.AddLine(Y, 60, "Absender: Amtsgericht (Test) a\\b", 10); },
        719, 704,
        "BT /F1 10 Tf 60.00 719.00 Td (Absender: Amtsgericht \\(Test\\) a\\\\b) Tj ET\n" },
    { "GermanLettersAndEuroAreSingleBytes",
        [](TSimplePdf& P, double& Y) { P.AddLine(Y, 60, "äöüßÄÖÜ €", 10); }, 100, 85,
        "BT /F1 10 Tf 60.00 100.00 Td (\xE4\xF6\xFC\xDF\xC4\xD6\xDC \x80) Tj ET\n" },
    { "OtherCharactersBecomeQuestionMarks",
        [](TSimplePdf& P, double& Y) { P.AddBoldLine(Y, 60, "Ω Ж € 😀 „x“ Š", 16); }, 800, 779,
        "BT /F2 16 Tf 60.00 800.00 Td (? ? \x80 ?? \x84x\x93 \x8A) Tj ET\n" },
    { "ControlCharactersPassUnchanged",
        [](TSimplePdf& P, double& Y) { P.AddLine(Y, 60, "eins\nzwei\tdrei\r", 10); }, 500, 485,
        "BT /F1 10 Tf 60.00 500.00 Td (eins\nzwei\tdrei\r) Tj ET\n" },
    { "EmptyTextStillLowers",
        [](TSimplePdf& P, double& Y) {
            // Empty text still writes "()" and lowers Y by 16, so the second line sits at 509 and
            // Y ends at 493.
            P.AddLine(Y, 60, "", 11);
            P.AddLine(Y, 60, "x", 11);
        },
        525, 493,
        "BT /F1 11 Tf 60.00 525.00 Td () Tj ET\nBT /F1 11 Tf 60.00 509.00 Td (x) Tj ET\n" },
    { "NegativeAndFractionalCoordinates",
        [](TSimplePdf& P, double& Y) {
            // AddBox leaves Y alone and prints negative and fractional values with two decimals;
            // the line then starts at 0.25 and Y ends at 0.25 - 8 = -7.75.
            P.AddBox(-5, 0.25, 505, -12.25);
            P.AddLine(Y, 0.5, "links", 3);
        },
        0.25, -7.75, "-5.00 0.25 505.00 -12.25 re S\nBT /F1 3 Tf 0.50 0.25 Td (links) Tj ET\n" },
    { "LongTextWrittenWhole",
        [](TSimplePdf& P, double& Y) { P.AddLine(Y, 60, std::string(400, 'W') + "Ende", 10); }, 300,
        285, "BT /F1 10 Tf 60.00 300.00 Td (" + std::string(400, 'W') + "Ende) Tj ET\n" },
};

// gtest builds each test name from Name, so a Name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writer, SimplePdfContent, testing::ValuesIn(WriterCases),
    [](const testing::TestParamInfo<TWriterCase>& AInfo) { return std::string(AInfo.param.Name); });

// The old file is 5000 bytes, and afterwards only the 788 bytes of the worked example are left, so
// no tail of the old content survives.
TEST(SimplePdf, ReplacesAnExistingFileWholeAndCreatesFolders)
{
    const TTempDir Dir;
    const std::string Target = Dir.Write("a/b/out.pdf", std::string(5000, 'x'));
    TSimplePdf Pdf;
    double Y = 735;
    Pdf.AddBoldLine(Y, 60, "Empfänger (neu)", 11);
    Pdf.AddBox(45, 575, 505, 190);
    Pdf.SaveToFile(Target);
    EXPECT_EQ(ReadAll(Target).size(), 788u);
    ExpectReadablePdf(Target);

    const std::string Nested = Dir.Path("neu/tief/unten/out.pdf");
    TSimplePdf Empty;
    Empty.SaveToFile(Nested);
    ExpectConsistentXref(ReadAll(Nested));
    ExpectReadablePdf(Nested);
    // Exactly one entry in the newly made folder means saving left no temporary file beside the
    // output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path("neu/tief/unten")),
                  std::filesystem::directory_iterator()),
        1);
}

// Two kinds of unwritable target are tried: a path below a regular file, and a path that is an
// existing folder. The error must name the target, and the folder must survive the failed save.
TEST(SimplePdf, UnwritablePathRaisesFileError)
{
    const TTempDir Dir;
    Dir.Write("datei", "keine Mappe");
    std::filesystem::create_directories(Dir.Path("mappe.pdf"));
    for (const std::string& Target : { Dir.Path("datei/out.pdf"), Dir.Path("mappe.pdf") }) {
        TSimplePdf Pdf;
        try {
            Pdf.SaveToFile(Target);
            ADD_FAILURE() << "no error for " << Target;
        } catch (const EFileError& E) {
            EXPECT_NE(std::string(E.what()).find(Target), std::string::npos) << E.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(Dir.Path("mappe.pdf")));
}

} // namespace
