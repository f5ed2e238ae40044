// The acknowledgement page: every line and box for the decisions and item counts, the
// date texts, the footer's time and the output path.
#include "pdf_support.h"

#include "uEEBPdfBuilder.h"
#include "uEEBPdfLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>

namespace {

using namespace std::chrono;

// Builds a time from local calendar fields plus 59.999 s, the last millisecond of the minute. The
// footer still shows 14:07 for At(2026, 3, 5, 14, 7), so seconds are cut off, not rounded.
TDateTime At(int AYear, unsigned AMonth, unsigned ADay, int AHour, int AMinute)
{
    return TDateTime(local_days(year(AYear) / month(AMonth) / day(ADay)).time_since_epoch()
        + hours(AHour) + minutes(AMinute) + milliseconds(59'999));
}

// A fixed footer time with ":" as separator, which gives "Erstellt am: 05.03.2026 14:07" in
// FooterLines.
const TPdfFooterTime Footer { At(2026, 3, 5, 14, 7), ":" };

// PDF coordinates are written with two decimals; the tests use whole numbers only, so 719 becomes
// "719.00".
std::string Num(int AValue) { return std::to_string(AValue) + ".00"; }

// A text line in Helvetica 10 at x 60, as most lines of the page are.
std::string L(int AY, const std::string& AText)
{
    return "BT /F1 10 Tf 60.00 " + Num(AY) + " Td (" + AText + ") Tj ET";
}

std::string Heading(int AY, const std::string& AText)
{
    // Section headings use font F2 at 11 pt, also at x 60.
    return "BT /F2 11 Tf 60.00 " + Num(AY) + " Td (" + AText + ") Tj ET";
}

// Rectangles are written as "x y width height re S": Box1 spans y 575 to 765, Box2 430 to 560 and
// Box3 165 to 415. They stay in place whatever lines are left out or added; only the text inside
// them moves.
const std::string Box1 = "45.00 575.00 505.00 190.00 re S";
const std::string Box2 = "45.00 430.00 505.00 130.00 re S";
const std::string Box3 = "45.00 165.00 505.00 250.00 re S";

// The shared request, between partners whose lines show a kind's label and parentheses
// escaped; each case gives its own documents.
TEEBRequestData PageData()
{
    TEEBRequestData Data = SampleRequest();
    // Its parentheses must come out escaped as \( and \) in the PDF string.
    Data.AbsenderHin = { epSonstige, "Kanzlei Meier (Berlin)", "" };
    // Shown as "Finanzbehörde: 2801"; the version field does not appear on the page.
    Data.EmpfaengerHin = { epFinanzbehoerde, "2801", "1.0" };
    // Cleared so that each case decides the items itself, and a case without items shows the
    // "Keine Detaildaten gefunden." line.
    Data.ReportItems.clear();
    return Data;
}

TEEBCreateOptions BaseOptions()
{
    TEEBCreateOptions Options;
    // 23:45 on 3 December still shows "Datum: 03.12.2026" in the declaration.
    Options.ReceiptDate = At(2026, 12, 3, 23, 45);
    return Options;
}

// Items 1 to ACount with ids from 101, type "dokument", the ISO date 2026-11-30 and the title
// "Schreiben n"; the id never appears on the page.
std::vector<TEEBReportItem> Items(int ACount)
{
    std::vector<TEEBReportItem> Result;
    for (int I = 1; I <= ACount; ++I)
        Result.push_back({ std::to_string(100 + I), "dokument", "2026-11-30",
            "Schreiben " + std::to_string(I) });
    return Result;
}

// "n. Schreiben n | Typ: dokument | Datum: 30.11.2026" lines from AFirstY down, 15 apart.
std::vector<std::string> ItemLines(int AFirstY, int ACount)
{
    std::vector<std::string> Result;
    for (int I = 1; I <= ACount; ++I)
        Result.push_back(L(AFirstY - 15 * (I - 1),
            std::to_string(I) + ". Schreiben " + std::to_string(I)
                + " | Typ: dokument | Datum: 30.11.2026"));
    return Result;
}

// Box 1 for PageData(); AKurzrubrum and ACreated say which optional lines it holds.
std::vector<std::string> MessageSection(bool AKurzrubrum = true, bool ACreated = true)
{
    // The title sits at y 800 in font F2 at 16 pt, followed by the heading at 735 and five fixed
    // lines from 719 down, 15 apart.
    std::vector<std::string> Result = {
        "BT /F2 16 Tf 50.00 800.00 Td (Elektronisches Empfangsbekenntnis) Tj ET",
        Box1,
        Heading(735, "Nachricht"),
        L(719, "Absender: Kanzlei Meier \\(Berlin\\)"),
        L(704, "Empfänger: Finanzbehörde: 2801"),
        L(689, "Aktenzeichen Absender: 3 C 123/26"),
        L(674, "Aktenzeichen Empfänger: MU-2026-0815"),
        L(659, "Fremde Nachrichten-ID: 5558aeab-4b75-44db-80e5-7219da4751a2"),
    };
    // Optional lines fill from 644 downwards, so without a Kurzrubrum the creation time moves up
    // to 644.
    int Y = 644;
    if (AKurzrubrum) {
        Result.push_back(L(Y, "Kurzrubrum: Meier ./. Schulze"));
        Y -= 15;
    }
    if (ACreated)
        Result.push_back(L(Y, "Erstellungszeitpunkt der Nachricht: 01.12.2026, 09:30 Uhr"));
    return Result;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> AParts)
{
    std::vector<std::string> Result;
    for (const auto& Part : AParts)
        Result.insert(Result.end(), Part.begin(), Part.end());
    return Result;
}

// The footer, which forms the last two content lines, at x 50 below Box3.
const std::vector<std::string> FooterLines = {
    "BT /F1 10 Tf 50.00 120.00 Td (Erstellt mit Zemro eEB) Tj ET",
    "BT /F1 10 Tf 50.00 105.00 Td (Erstellt am: 05.03.2026 14:07) Tj ET",
};

// Declaration lines run from 509 to 479; the item heading sits at 384 and the first item at 368,
// 16 below it.
const std::vector<std::string> Accepted = {
    Box2,
    Heading(525, "Erklärung"),
    L(509, "Der Empfang wird bestätigt."),
    L(494, "Datum: 03.12.2026"),
    L(479, "Abweichender Zustellungsempfänger: nein"),
    Box3,
    Heading(384, "Vom eEB betroffene Schriftgutobjekte"),
};

// The Ablehnungscode line at 464 pushes the item heading 15 down to 369, while Box3 stays where it
// is.
const std::vector<std::string> RejectedWithoutText = {
    Box2,
    Heading(525, "Erklärung"),
    L(509, "Der Empfang wird abgelehnt."),
    L(494, "Datum: 03.12.2026"),
    L(479, "Abweichender Zustellungsempfänger: nein"),
    L(464, "Ablehnungscode: 2"),
    Box3,
    Heading(369, "Vom eEB betroffene Schriftgutobjekte"),
};

// The Begründung line at 449 pushes the heading down to 354, and DeviatingRecipient shows "ja".
const std::vector<std::string> RejectedWithText = {
    Box2,
    Heading(525, "Erklärung"),
    L(509, "Der Empfang wird abgelehnt."),
    L(494, "Datum: 03.12.2026"),
    L(479, "Abweichender Zustellungsempfänger: ja"),
    L(464, "Ablehnungscode: 4"),
    L(449, "Begründung: Nicht an uns gerichtet \\(falsche Kanzlei\\)"),
    Box3,
    Heading(354, "Vom eEB betroffene Schriftgutobjekte"),
};

// Change edits fresh copies of PageData() and BaseOptions(); Expected lists every content line in
// order.
struct TLayoutCase {
    const char* Name;
    std::function<void(TEEBRequestData&, TEEBCreateOptions&)> Change;
    std::vector<std::string> Expected;
};

// The base options already accept.
void Accept(TEEBRequestData&, TEEBCreateOptions&) { }

void RejectWithoutText(TEEBRequestData&, TEEBCreateOptions& AOptions)
{
    AOptions.Accepted = false;
    AOptions.RejectionCode = "2";
    // Blanks only: no Begründung line is drawn, just as with no text at all.
    AOptions.RejectionText = " \t\n ";
}

void RejectWithText(TEEBRequestData&, TEEBCreateOptions& AOptions)
{
    AOptions.Accepted = false;
    AOptions.RejectionCode = "4";
    AOptions.RejectionText = "Nicht an uns gerichtet (falsche Kanzlei)";
    // Set so that the declaration shows "ja".
    AOptions.DeviatingRecipient = true;
}

// 300 characters; the Absender line shows them whole, without wrapping or cutting.
const std::string LongName(300, 'N');

// The item list always ends at y 203: 12 lines from 368, 11 from 353 or 10 from 338, since 368 −
// 15 × 11 = 203. Each extra declaration line therefore costs one item, and the rest are dropped
// without a note.
const TLayoutCase LayoutCases[] = {
    { "AcceptedIgnoresRejectionFields",
        [](TEEBRequestData& D, TEEBCreateOptions& O) {
            D.ReportItems = Items(2);
            // Set on purpose; an accepted receipt shows neither the code nor the text.
            O.RejectionCode = "9";
            O.RejectionText = "wird nicht gezeigt";
        },
        Concat({ MessageSection(), Accepted, ItemLines(368, 2), FooterLines }) },
    { "AcceptedWithoutItems", Accept,
        Concat({ MessageSection(), Accepted, { L(368, "Keine Detaildaten gefunden.") },
            FooterLines }) },
    { "RejectedWithoutTextWithoutItems", RejectWithoutText,
        Concat({ MessageSection(), RejectedWithoutText, { L(353, "Keine Detaildaten gefunden.") },
            FooterLines }) },
    { "RejectedWithTextWithoutItems", RejectWithText,
        Concat({ MessageSection(), RejectedWithText, { L(338, "Keine Detaildaten gefunden.") },
            FooterLines }) },
    { "TwelveItemsFillTheAcceptedList",
        [](TEEBRequestData& D, TEEBCreateOptions&) { D.ReportItems = Items(12); },
        Concat({ MessageSection(), Accepted, ItemLines(368, 12), FooterLines }) },
    { "TwentyItemsAcceptedAreCutWithoutTrace",
        [](TEEBRequestData& D, TEEBCreateOptions&) { D.ReportItems = Items(20); },
        Concat({ MessageSection(), Accepted, ItemLines(368, 12), FooterLines }) },
    { "TwentyItemsRejectedWithoutTextGiveEleven",
        [](TEEBRequestData& D, TEEBCreateOptions& O) {
            RejectWithoutText(D, O);
            // Twenty items, of which 11 fit below the extra Ablehnungscode line.
            D.ReportItems = Items(20);
        },
        Concat({ MessageSection(), RejectedWithoutText, ItemLines(353, 11), FooterLines }) },
    { "TwentyItemsRejectedWithTextGiveTen",
        [](TEEBRequestData& D, TEEBCreateOptions& O) {
            RejectWithText(D, O);
            // With the Begründung line as well, 10 of the 20 items fit.
            D.ReportItems = Items(20);
        },
        Concat({ MessageSection(), RejectedWithText, ItemLines(338, 10), FooterLines }) },
    { "BlankKurzrubrumAndCreationTimeLeaveTheDeclarationInPlace",
        [](TEEBRequestData& D, TEEBCreateOptions&) {
            // A Kurzrubrum of blanks only counts as none.
            D.Kurzrubrum = " \t";
            // An empty creation time leaves its line out, and the declaration box below stays in
            // place.
            D.ErstellungszeitpunktHin = "";
        },
        Concat({ MessageSection(false, false), Accepted, { L(368, "Keine Detaildaten gefunden.") },
            FooterLines }) },
    { "BlankKurzrubrumMovesTheCreationTimeUp",
        [](TEEBRequestData& D, TEEBCreateOptions&) { D.Kurzrubrum = ""; },
        Concat({ MessageSection(false, true), Accepted, { L(368, "Keine Detaildaten gefunden.") },
            FooterLines }) },
    { "ValuesKeepTheirBlanksAndLengthAndItemsAreNumberedByPosition",
        [](TEEBRequestData& D, TEEBCreateOptions&) {
            D.Kurzrubrum = " Meier ./. Schulze";
            // An hour without minutes shows only the date, "01.12.2026".
            D.ErstellungszeitpunktHin = "2026-12-01T09";
            D.AbsenderHin.Value = LongName;
            // Fields are id, type, date and title. Items are numbered 1 and 2 by position, not by
            // id; the empty title leaves "1.  |", and the non-ISO date "01.12.26" and the blanks
            // around type and title pass through unchanged.
            D.ReportItems = { { "7", "akte", "", "" }, { "1", " x ", "01.12.26", " Anlage K1 " } };
        },
        Concat({ { MessageSection()[0], Box1, Heading(735, "Nachricht"),
                     L(719, "Absender: " + LongName), MessageSection()[4], MessageSection()[5],
                     MessageSection()[6], MessageSection()[7] },
            { L(644, "Kurzrubrum:  Meier ./. Schulze"),
                L(629, "Erstellungszeitpunkt der Nachricht: 01.12.2026") },
            Accepted,
            { L(368, "1.  | Typ: akte | Datum: "),
                L(353, "2.  Anlage K1  | Typ:  x  | Datum: 01.12.26") },
            FooterLines }) },
};

class AcknowledgementLayout : public testing::TestWithParam<TLayoutCase> { };

TEST_P(AcknowledgementLayout, DrawsExactlyTheseLines)
{
    const TLayoutCase& Case = GetParam();
    // Fresh copies for each case, since Change edits them.
    TEEBRequestData Data = PageData();
    TEEBCreateOptions Options = BaseOptions();
    Case.Change(Data, Options);
    const TTempDir Dir;
    const std::string Target = Dir.Path("xjustiz_nachricht.pdf");
    // The fixed Footer makes the last two lines predictable.
    WriteAcknowledgementPdf(Data, Options, Target, Footer);

    const std::vector<std::string> Lines = ContentLines(ReadAll(Target));
    EXPECT_EQ(Lines, Case.Expected);
    ExpectReadablePdf(Target, Lines);
}

INSTANTIATE_TEST_SUITE_P(Page, AcknowledgementLayout, testing::ValuesIn(LayoutCases),
    [](const testing::TestParamInfo<TLayoutCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(AcknowledgementLayout, CourtsAreNamedFromTheInstalledList)
{
    TEEBRequestData Data = PageData();
    // A lower-case code: the name comes from the installed list, and the code appears in
    // parentheses as given, escaped.
    Data.AbsenderHin = { epGericht, "b1400s", "3.6" };
    Data.EmpfaengerHin = { epGericht, "X9999", "3.6" };
    const TTempDir Dir;
    WriteAcknowledgementPdf(Data, BaseOptions(), Dir.Path("a.pdf"), Footer);
    const std::vector<std::string> Lines = ContentLines(ReadAll(Dir.Path("a.pdf")));
    // Guards indexes 3 and 4, the Absender and Empfänger lines that follow the title, Box1 and the
    // heading.
    ASSERT_GT(Lines.size(), 4u);
    EXPECT_EQ(
        Lines[3], L(719, "Absender: Staatsanwaltschaft beim Landgericht Karlsruhe \\(b1400s\\)"));
    EXPECT_EQ(Lines[4], L(704, "Empfänger: Gerichtscode: X9999"));
    ExpectReadablePdf(Dir.Path("a.pdf"), Lines);
}

TEST(AcknowledgementLayout, FooterUsesTheGivenTimeSeparator)
{
    const TTempDir Dir;
    WriteAcknowledgementPdf(
        PageData(), BaseOptions(), Dir.Path("a.pdf"), { At(2027, 1, 9, 8, 3), "." });
    const std::vector<std::string> Lines = ContentLines(ReadAll(Dir.Path("a.pdf")));
    EXPECT_EQ(Lines.back(), "BT /F1 10 Tf 50.00 105.00 Td (Erstellt am: 09.01.2027 08.03) Tj ET");
    ExpectReadablePdf(Dir.Path("a.pdf"), Lines);
}

// The answer's PDF is made in memory and written with the answer; the page is the same.
TEST(AcknowledgementLayout, BytesInMemoryAreThoseBuildPdfWrites)
{
    const TTempDir Dir;
    TEEBRequestData Data = PageData();
    Data.AbsenderHin = { epGericht, "B1400S", "3.6" };
    Data.EmpfaengerHin = { epGericht, "Z7350", "3.6" };
    Data.ReportItems = Items(2);
    // Any fixed time works, since both calls get the same one and their bytes can therefore be
    // compared.
    const TPdfFooterTime Footer { TDateTime(std::chrono::milliseconds(1'700'000'000'000)), "." };
    WriteAcknowledgementPdf(Data, BaseOptions(), Dir.Path("a.pdf"), Footer);
    // Byte for byte equal: the file holds exactly what the in-memory builder returns.
    EXPECT_EQ(AcknowledgementPdfBytes(Data, BaseOptions(), Footer), ReadAll(Dir.Path("a.pdf")));
}

TEST(AcknowledgementLayout, BlankPathIsRefusedBeforeAnythingIsWritten)
{
    const TTempDir Dir;
    // Empty and blank-only paths are refused with the general Exception. The EEEBServiceError
    // handler comes first, so that a throw of that type counts as a failure.
    for (const std::string Path : { "", " \t\n" }) {
        try {
            TEEBPdfBuilder::BuildPdf(PageData(), BaseOptions(), Path);
            ADD_FAILURE() << "no error";
        } catch (const EEEBServiceError&) {
            ADD_FAILURE() << "the general error type is expected";
        } catch (const Exception& E) {
            EXPECT_STREQ(E.what(), "Keine PDF-Ausgabedatei übergeben.");
        }
    }
}

TEST(AcknowledgementLayout, PathIsUsedWithItsBlanks)
{
    const TTempDir Dir;
    // Blanks at both ends belong to the file name: the file must exist under exactly that name and
    // not under the trimmed one.
    const std::string Target = Dir.Path(" mit Leerzeichen.pdf ");
    TEEBPdfBuilder::BuildPdf(PageData(), BaseOptions(), Target);
    EXPECT_TRUE(std::filesystem::is_regular_file(Target));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("mit Leerzeichen.pdf")));
    ExpectReadablePdf(Target);
}

// Sets an environment variable for the object's lifetime.
class TEnvVar {
public:
    // Only the pointer AName is kept, so the string must outlive the object; the tests pass string
    // literals. The old value, if any, is copied before it is overwritten.
    TEnvVar(const char* AName, const std::string& AValue)
        : FName(AName)
    {
        if (const char* Old = std::getenv(AName))
            FOld = Old;
        ::setenv(AName, AValue.c_str(), 1);
    }
    // Restores the earlier value, or removes the variable if none was set.
    ~TEnvVar()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    // Copying is deleted, so each saved value is restored exactly once.
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

std::string FooterOf(const std::string& AFileName)
{
    // The footer's time is on the last content line, and ShownText gives the text that line shows.
    return ShownText(ContentLines(ReadAll(AFileName)).back());
}

std::string ExpectedFooter(std::time_t ATime, char ASeparator)
{
    // Local time of ATime; tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900
    // below.
    std::tm Local {};
    localtime_r(&ATime, &Local);
    char Text[64];
    std::snprintf(Text, sizeof Text, "Erstellt am: %02d.%02d.%04d %02d%c%02d", Local.tm_mday,
        Local.tm_mon + 1, Local.tm_year + 1900, Local.tm_hour, ASeparator, Local.tm_min);
    return Text;
}

// The footer shows the time of the call, with the separator of the user's LC_TIME.
TEST(AcknowledgementLayout, FooterShowsTheCurrentTimeInTheUsersLocale)
{
    const TTempDir Dir;
    // An empty LC_ALL does not override LC_TIME, so each LC_TIME set below decides the separator.
    const TEnvVar NoLcAll("LC_ALL", "");
    // Each locale is paired with the separator its time format is expected to give.
    const std::pair<const char*, char> Locales[]
        = { { "C", ':' }, { "de_DE.UTF-8", ':' }, { "fi_FI.UTF-8", '.' } };
    // The German and Finnish locales are built for the test when the system lacks them.
    const std::string LocPath = Dir.Path("locales");
    std::filesystem::create_directories(LocPath);
    // Locales built below are looked up in this folder through LOCPATH.
    const TEnvVar LocPathVar("LOCPATH", LocPath);
    for (const auto& [Name, Separator] : Locales) {
        const TEnvVar LcTime("LC_TIME", Name);
        if (std::string(Name) != "C") {
            int Status = 0;
            // For example, "de_DE.UTF-8" gives "de_DE", the definition that localedef builds into
            // LocPath/de_DE.UTF-8.
            const std::string Locale = std::string(Name).substr(0, 5);
            RunCommand("localedef -i " + Locale + " -f UTF-8 " + ShellQuote(LocPath + "/" + Name)
                    + " 2>&1",
                Status);
            // A locale that cannot be built is skipped with a note rather than failing the test.
            if (Status != 0) {
                std::cout << "localedef cannot build " << Name << "; skipped\n";
                continue;
            }
        }
        // Before and After bracket the call, and the footer must match one of them, since the
        // minute may turn during the call, e.g. 14:07:59 before and 14:08:00 after.
        const std::time_t Before = std::time(nullptr);
        TEEBPdfBuilder::BuildPdf(PageData(), BaseOptions(), Dir.Path("now.pdf"));
        const std::time_t After = std::time(nullptr);
        const std::string Shown = FooterOf(Dir.Path("now.pdf"));
        EXPECT_TRUE(
            Shown == ExpectedFooter(Before, Separator) || Shown == ExpectedFooter(After, Separator))
            << Name << ": " << Shown;
        ExpectReadablePdf(Dir.Path("now.pdf"));
    }
}

TEST(TimeSeparatorOfFormat, TakesTheTextBetweenHourAndMinute)
{
    // %T and %R count as hour and minute with ":". "%p %l.%M", "%OH.%OM" and "%-H.%M" show that
    // %l, the O modifier and the - flag still mark an hour, giving ".". Any text may separate the
    // two, as "h" does. No text between them, no minute, an empty format or "%%H", which is a
    // literal % and no hour, all give the default ":".
    const std::pair<const char*, const char*> Cases[]
        = { { "%H:%M:%S", ":" }, { "%T", ":" }, { "%R", ":" }, { "%H.%M.%S", "." },
              { "%I:%M:%S %p", ":" }, { "%p %l.%M", "." }, { "%OH.%OM", "." }, { "%-H.%M", "." },
              { "%Hh%M", "h" }, { "%H%M", ":" }, { "%H", ":" }, { "", ":" }, { "%%H.%M", ":" } };
    for (const auto& [Format, Separator] : Cases)
        EXPECT_EQ(TimeSeparatorOfFormat(Format), Separator) << Format;
}

TEST(IsoDateTexts, FollowTheIsoPositions)
{
    struct TCase {
        const char* Input;
        const char* Date;
        const char* DateTime;
    };
    // Positions 0–3, 5–6 and 8–9 are rearranged as day.month.year without checking for digits, as
    // "abcd-ef-ghXYZ" shows. A time is added only when hours and minutes are both complete, which
    // "T10:1" is not, and a space may stand in place of the T. Values like "05.03.24" come back
    // unchanged as dates. In "2024-03-0😀" the day slice takes "0" and half of the emoji's
    // surrogate pair, which becomes U+FFFD (EF BF BD).
    const TCase Cases[] = {
        { "2024-03-05", "05.03.2024", "05.03.2024" },
        { "2024-03-05T10:15:00+01:00", "05.03.2024", "05.03.2024, 10:15 Uhr" },
        { "2024-03-05T10:15:00Z", "05.03.2024", "05.03.2024, 10:15 Uhr" },
        { "2024-03-05T10", "05.03.2024", "05.03.2024" },
        { "2024-03-05T10:1", "05.03.2024", "05.03.2024" },
        { "2024-03-05 10:15", "05.03.2024", "05.03.2024, 10:15 Uhr" },
        { "05.03.2024 10:15", "05.03.2024 10:15", "05.03.2024, 10:15 Uhr" },
        { "05.03.24", "05.03.24", "05.03.24" },
        { "", "", "" },
        { "abcd-ef-ghXYZ", "gh.ef.abcd", "gh.ef.abcd" },
        // Positions count UTF-16 code units, not bytes.
        { "ä024-03-05", "05.03.ä024", "05.03.ä024" },
        { "😀24-03-05T10:15", "05.03.😀24", "05.03.😀24, 10:15 Uhr" },
        { "2024-03-0😀", "0\xEF\xBF\xBD.03.2024", "0\xEF\xBF\xBD.03.2024" },
    };
    for (const TCase& Case : Cases) {
        EXPECT_EQ(IsoDateToGermanDate(Case.Input), Case.Date) << Case.Input;
        EXPECT_EQ(IsoDateTimeToGermanDateTime(Case.Input), Case.DateTime) << Case.Input;
    }
}

} // namespace
