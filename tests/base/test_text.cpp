#include "support.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

namespace {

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

TEST(Text, SameTextFoldsAsciiLettersOnly)
{
    EXPECT_TRUE(SameText("NachrichtenKopf", "NACHRICHTENKOPF"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("gericht", "gerichte"));
    EXPECT_FALSE(SameText("\xC3\x84", "\xC3\xA4")); // Ä against ä
    EXPECT_FALSE(SameText("a[", "A{")); // no folding beyond the letters
    EXPECT_EQ(LowerAscii("TRUE \xC3\x84"), "true \xC3\x84");
}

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

    EXPECT_EQ(DecodeUtf8Strict("\xEF\xBB\xBF<a/>"), "<a/>");
    EXPECT_EQ(DecodeUtf8Strict("\xEF\xBB\xBF"), "");
    EXPECT_THROW(DecodeUtf8Strict("<a>\xC3</a>"), EEncodingError);
    // Byte numbers count from the start of the file, the byte-order mark included.
    try {
        DecodeUtf8Strict(std::string("\xEF\xBB\xBF<a/>\0", 8));
        FAIL() << "no error";
    } catch (const EEncodingError& E) {
        EXPECT_STREQ(
            E.what(), "Die Datei enthält bei Byte 8 ein Nullbyte, das in XML nicht erlaubt ist.");
    }
    try {
        DecodeUtf8Strict("<a>\xC3</a>");
        FAIL() << "no error";
    } catch (const EEncodingError& E) {
        EXPECT_STREQ(
            E.what(), "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 4.");
    }
}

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
