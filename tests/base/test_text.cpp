/*
 * Tests for the text helpers: trimming and blank checks, ASCII case folding, strict UTF-8 checking
 * and decoding with German fault messages, line-end conversion, case-blind file names and UTF-16
 * conversion. Most tests run a table of inputs through one or two helpers and compare each result
 * with the expected one, naming the failing case.
 */
#include "support.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

namespace {

// The trimmed bytes are those of code 32 and below, so \x01 goes with the blanks; inner blanks
// stay, and a two-byte UTF-8 character such as the no-break space is kept.
TEST(Text, TrimRemovesControlCharactersAndBlanksOnly)
{
    struct Case {
        std::string In, Trimmed;
        bool Blank;
    };
    const Case Cases[] = {
        { "", "", true }, { " \t\r\n\x01", "", true }, { "  a  b \n", "a  b", false },
        { "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", false }, // no-break space is above code 32
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Trim(C.In), C.Trimmed) << C.In;
        EXPECT_EQ(IsBlank(C.In), C.Blank) << C.In;
    }
}

// Only A to Z and a to z count as equal across case. '[' and '{' lie 32 apart, as 'A' and 'a' do,
// so folding by that offset alone would wrongly match "a[" with "A{".
TEST(Text, SameTextFoldsAsciiLettersOnly)
{
    EXPECT_TRUE(SameText("NachrichtenKopf", "NACHRICHTENKOPF"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("gericht", "gerichte"));
    EXPECT_FALSE(SameText("\xC3\x84", "\xC3\xA4")); // Ä against ä
    EXPECT_FALSE(SameText("a[", "A{")); // no folding beyond the letters
    EXPECT_EQ(LowerAscii("TRUE \xC3\x84"), "true \xC3\x84");
}

// BadAt is the zero-based offset where the first invalid sequence starts, or npos. For example,
// the overlong C0 AF starts at 1 and the cut-off E2 82 at 2. 0xFF is never valid in UTF-8, so the
// UTF-16 mark fails at 0. NUL counts as invalid at offset 4, and the explicit length 9 keeps the
// bytes after it.
TEST(Text, StrictUtf8)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        std::size_t BadAt;
    };
    const auto npos = std::string::npos;
    const Case Cases[] = {
        { "ascii", "abc", npos },
        { "umlaut and euro", "\xC3\xA4\xE2\x82\xAC", npos },
        { "beyond the BMP", "\xF0\x9F\x98\x80", npos },
        { "overlong slash", "a\xC0\xAF", 1 },
        { "overlong three bytes", "\xE0\x80\xAF", 0 },
        { "surrogate", "\xED\xA0\x80", 0 },
        { "above U+10FFFF", "\xF4\x90\x80\x80", 0 },
        { "lone continuation", "ab\x80", 2 },
        { "cut off at the end", "ab\xE2\x82", 2 },
        { "UTF-16 byte-order mark", "\xFF\xFE<\0", 0 },
        { "NUL", std::string("<a/>\0<b/>", 9), 4 },
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FindInvalidUtf8(C.Bytes), C.BadAt) << C.Name;

    // A leading byte-order mark is dropped, even when nothing follows it. Tab, CR, LF and U+FFFD
    // pass through unchanged, so line ends are not converted here.
    EXPECT_EQ(DecodeUtf8Strict("\xEF\xBB\xBF<a/>"), "<a/>");
    EXPECT_EQ(DecodeUtf8Strict("\xEF\xBB\xBF"), "");
    EXPECT_EQ(DecodeUtf8Strict("<a>\t\r\n\xEF\xBF\xBD</a>"), "<a>\t\r\n\xEF\xBF\xBD</a>");
}

// The first fault of the file is named by its byte number, counted from the start of the file
// with the byte-order mark; a character XML forbids also by its code.
TEST(Text, DecodingNamesTheFirstFault)
{
    // Messages count bytes from 1 and include the mark. "\xEF\xBB\xBF<a/>\0" has the NUL at offset
    // 7, reported as Byte 8. In the escape row, the mark, "<a>" and ä take offsets 0 to 7, so 1B
    // is Byte 9. In "\x7F\x01\xFF" the control character comes first and wins.
    struct Case {
        const char* Name;
        std::string Bytes, Message;
    };
    const std::string BadChar = "Die Datei enthält bei Byte ";
    const Case Cases[] = {
        { "NUL after a byte-order mark", std::string("\xEF\xBB\xBF<a/>\0", 8),
            BadChar + "8 ein Nullbyte, das in XML nicht erlaubt ist." },
        { "letter cut off", "<a>\xC3</a>",
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 4." },
        { "control characters only", "\x01\x02\x03",
            BadChar + "1 das Steuerzeichen U+0001, das in XML nicht erlaubt ist." },
        { "form feed and line feed", "\f\n",
            BadChar + "1 das Steuerzeichen U+000C, das in XML nicht erlaubt ist." },
        { "escape inside a value", "\xEF\xBB\xBF<a>\xC3\xA4\x1B</a>",
            BadChar + "9 das Steuerzeichen U+001B, das in XML nicht erlaubt ist." },
        { "EF BF without its last byte", "ab\xEF\xBF\xC0z",
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 3." },
        { "U+FFFF", "<a>\xEF\xBF\xBF</a>",
            BadChar + "4 das Zeichen U+FFFF, das in XML nicht erlaubt ist." },
        { "control character ahead of a bad byte", "\x7F\x01\xFF",
            BadChar + "2 das Steuerzeichen U+0001, das in XML nicht erlaubt ist." },
        { "bad byte ahead of a control character", "\xFF\x01",
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 1." },
        // Plain ASCII is passed eight bytes at a time: faults in the middle of such a run.
        { "control character after plain ASCII", "<a>" + std::string(20, 'x') + "\x1F</a>",
            BadChar + "24 das Steuerzeichen U+001F, das in XML nicht erlaubt ist." },
        { "NUL after plain ASCII", std::string(13, 'x') + std::string(1, '\0') + "xxxxxxxx",
            BadChar + "14 ein Nullbyte, das in XML nicht erlaubt ist." },
        { "bad byte after plain ASCII", std::string(29, ' ') + "\x80" + std::string(9, ' '),
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 30." },
    };
    // Compares the message of the error DecodeUtf8Strict raises with the expected text. The last
    // three rows put the fault at offsets 23, 13 and 29, none on an eight-byte boundary.
    for (const Case& C : Cases)
        EXPECT_EQ(ErrorOf([&] { DecodeUtf8Strict(C.Bytes); }), C.Message) << C.Name;
}

// ToLineFeeds rewrites in place and returns the new length, which the string is cut to. CR LF
// becomes one LF and a lone CR becomes LF, so "\n\r\r\n" gives three line feeds.
TEST(Text, LineEndsBecomeLineFeeds)
{
    for (const auto& [In, Out] : { std::pair { "a\rb\r\nc\n\r\r\n", "a\nb\nc\n\n\n" },
             std::pair { "kein Zeilenende", "kein Zeilenende" }, std::pair { "\r", "\n" } }) {
        std::string Text = In;
        Text.resize(ToLineFeeds(Text));
        EXPECT_EQ(Text, Out) << In;
    }
}

// Besides ASCII, two-byte Latin-1 letters fold, such as ä with Ä and é with É. × (U+00D7) and ÷
// (U+00F7) lie 32 apart, like the letter pairs around them, yet must not match.
TEST(Text, NamesIgnoringCaseFoldAsciiAndLatin1Letters)
{
    struct Case {
        std::string A, B;
        bool Same;
    };
    const Case Cases[] = {
        { "Nachricht.xml", "NACHRICHT.XML", true },
        { "\xC3\xA4rger-\xC3\xB6l-\xC3\xBC.xml", "\xC3\x84RGER-\xC3\x96L-\xC3\x9C.XML",
            true }, // äöü, ÄÖÜ
        { "caf\xC3\xA9", "CAF\xC3\x89", true }, // é, É
        { "a\xC3\x97", "a\xC3\xB7", false }, // × and ÷ are no letters
        { "stra\xC3\x9F"
          "e",
            "STRASSE", false }, // ß has no capital of the same length
        { "a.xml", "a.xm", false },
        { "a[", "A{", false },
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SameNameIgnoringCase(C.A, C.B), C.Same) << C.A << " / " << C.B;
}

// U+1F600 lies beyond the BMP and needs the surrogate pair D83D DE00, so four characters make five
// code units; converting back must restore the same bytes.
TEST(Text, Utf16CountsCodeUnits)
{
    const std::string Text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"; // a ä € U+1F600
    const std::u16string Units = Utf8ToUtf16(Text);
    ASSERT_EQ(Units.size(), 5u);
    EXPECT_EQ(Units[1], u'\u00E4');
    EXPECT_EQ(Units[3], 0xD83D);
    EXPECT_EQ(Units[4], 0xDE00);
    EXPECT_EQ(Utf16ToUtf8(Units), Text);
}

} // namespace
