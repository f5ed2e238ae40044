// The DIN 91379 character repertoires of the schema, and free partner text on one line.
#include "support.h"
#include "uEEBAnswer.h"
#include "uEEBDatatypes.h"

#include <gtest/gtest.h>

namespace {

TEST(Datatypes, FirstCharacterOutsideTheRepertoire)
{
    const auto npos = std::string::npos;
    struct Case {
        const char* Name;
        std::string Text;
        std::size_t OutsideC, OutsideD;
    };
    const Case Cases[] = {
        { "Latin letters, digits, euro", "Müller & Söhne 5 €", npos, npos },
        { "line break, tab and CR: C only", "a\nb\tc\r", npos, 1 },
        { "no-break space: C only", "a\u00A0b", npos, 1 },
        { "Greek and typographic quotes: D only", "„\u03B2“", 0, npos },
        { "en dash: neither", "1 O 2/26 \u2013 B", 9, 9 },
        { "emoji: neither", "ok \U0001F600", 3, 3 },
        { "listed sequences", "C\u0300 L\u0325\u0304 K\u035FH k\u035Fh", npos, npos },
        { "longest sequence wins", "l\u0325\u0304x", npos, npos },
        { "mark after an unlisted base", "x\u0300", 1, 1 },
        { "mark after a listed sequence", "C\u0300\u0300", 3, 3 },
        { "mark at the start", "\u0308a", 0, 0 },
        { "K with U+035F needs H after it", "K\u035Fx", 1, 1 },
    };
    // Both repertoires are checked on the same text, so each case records where they differ. For
    // example, the line break in "a\nb\tc\r" passes C but stops D at byte 1.
    for (const Case& C : Cases) {
        EXPECT_EQ(FindOutsideDatatype(C.Text, TDinDatatype::C), C.OutsideC) << C.Name;
        EXPECT_EQ(FindOutsideDatatype(C.Text, TDinDatatype::D), C.OutsideD) << C.Name;
    }
}

// A run of white space that holds a break collapses to one space. Breaks include LF, CR, tab,
// U+0085, U+2028 and U+2029, and the run takes any no-break spaces with it. The ends are trimmed,
// so an input made only of breaks becomes the empty string.
TEST(Datatypes, PartnerTextOnOneLine)
{
    struct Case {
        std::string In, Out;
    };
    const Case Cases[] = {
        { "Beispiel GmbH\n                Apt. 42\r\n61440 Oberursel\n      ",
            "Beispiel GmbH Apt. 42 61440 Oberursel" },
        { "A\tB", "A B" },
        { "A \u0085 B\u2028C\u2029D", "A B C D" },
        { "A  B\u00A0 C", "A  B\u00A0 C" }, // runs without a break stay as they are
        { "A\u00A0\nB", "A B" }, // a break takes its whole run with it
        { " \n A \t", "A" },
        { "\n\t\r", "" },
    };
    // The input itself is streamed as the failure note, so a failing case shows its raw
    // characters.
    for (const Case& C : Cases)
        EXPECT_EQ(SingleLinePartnerText(C.In), C.Out) << C.In;
}

} // namespace
