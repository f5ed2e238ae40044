// Writing the returning eEB message and running one whole answer.
#include "uEEBService.h"

#include "uEEBPdfBuilder.h"
#include "uEEBText.h"
#include "uEEBXml.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <span>
#include <sys/random.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* XJustizNamespace = "http://www.xjustiz.de";
constexpr const char* ProductVersion = "1.0.2";

std::string CodePointName(char32_t ACode)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "U+%04X", static_cast<unsigned>(ACode));
    return Buffer;
}

// A value the answer cannot carry as XML 1.0 text is refused rather than written.
void RequireXmlText(const std::string& AValue)
{
    // A NUL is valid UTF-8 but no XML character: the loop below names it.
    const std::size_t Bad = FindInvalidUtf8(AValue);
    if (Bad != std::string::npos && AValue[Bad] != '\0')
        throw EEEBServiceError("Ein Text der Antwort ist nicht gültig UTF-8-kodiert.");
    for (std::size_t I = 0; I < AValue.size();) {
        const char32_t C = NextCodePoint(AValue, I);
        if ((C < 0x20 && C != '\t' && C != '\n' && C != '\r') || C == 0xFFFE || C == 0xFFFF)
            throw EEEBServiceError("Ein Text enthält das Zeichen " + CodePointName(C)
                + ", das in XML nicht erlaubt ist. Bitte entfernen Sie es, zum Beispiel aus der "
                  "Begründung.");
    }
}

// --- DIN 91379 datatypes C and D, as the schema's patterns list them: single characters,
// and base letters followed by combining marks.

struct TCodeRange {
    char32_t First, Last;
};
constexpr TCodeRange DatatypeCSingles[] = { { 0x0009, 0x000A }, { 0x000D, 0x000D },
    { 0x0020, 0x007E }, { 0x00A0, 0x00AC }, { 0x00AE, 0x017E }, { 0x0187, 0x0188 },
    { 0x018F, 0x018F }, { 0x0197, 0x0197 }, { 0x01A0, 0x01A1 }, { 0x01AF, 0x01B0 },
    { 0x01B7, 0x01B7 }, { 0x01CD, 0x01DC }, { 0x01DE, 0x01DF }, { 0x01E2, 0x01F0 },
    { 0x01F4, 0x01F5 }, { 0x01F8, 0x01FF }, { 0x0212, 0x0213 }, { 0x0218, 0x021B },
    { 0x021E, 0x021F }, { 0x0227, 0x0233 }, { 0x0259, 0x0259 }, { 0x0268, 0x0268 },
    { 0x0292, 0x0292 }, { 0x02B9, 0x02BA }, { 0x02BE, 0x02BF }, { 0x02C8, 0x02C8 },
    { 0x02CC, 0x02CC }, { 0x1E02, 0x1E03 }, { 0x1E06, 0x1E07 }, { 0x1E0A, 0x1E11 },
    { 0x1E17, 0x1E17 }, { 0x1E1C, 0x1E2B }, { 0x1E2F, 0x1E37 }, { 0x1E3A, 0x1E3B },
    { 0x1E40, 0x1E49 }, { 0x1E52, 0x1E5B }, { 0x1E5E, 0x1E63 }, { 0x1E6A, 0x1E6F },
    { 0x1E80, 0x1E87 }, { 0x1E8C, 0x1E97 }, { 0x1E9E, 0x1E9E }, { 0x1EA0, 0x1EF9 },
    { 0x2019, 0x2019 }, { 0x2021, 0x2021 }, { 0x20AC, 0x20AC } };
constexpr TCodeRange DatatypeDSingles[]
    = { { 0x0020, 0x007E }, { 0x00A1, 0x00AC }, { 0x00AE, 0x017E }, { 0x0187, 0x0188 },
          { 0x018F, 0x018F }, { 0x0192, 0x0192 }, { 0x0197, 0x0197 }, { 0x01A0, 0x01A1 },
          { 0x01AF, 0x01B0 }, { 0x01B7, 0x01B7 }, { 0x01CD, 0x01DC }, { 0x01DE, 0x01DF },
          { 0x01E2, 0x01F0 }, { 0x01F4, 0x01F5 }, { 0x01F8, 0x01FF }, { 0x0212, 0x0213 },
          { 0x0218, 0x021B }, { 0x021E, 0x021F }, { 0x0227, 0x0233 }, { 0x0259, 0x0259 },
          { 0x0268, 0x0268 }, { 0x0292, 0x0292 }, { 0x02B0, 0x02B0 }, { 0x02B3, 0x02B3 },
          { 0x02B9, 0x02BA }, { 0x02BE, 0x02BF }, { 0x02C6, 0x02C6 }, { 0x02C8, 0x02C8 },
          { 0x02CC, 0x02CC }, { 0x02DC, 0x02DC }, { 0x02E2, 0x02E2 }, { 0x0386, 0x0386 },
          { 0x0388, 0x038A }, { 0x038C, 0x038C }, { 0x038E, 0x03A1 }, { 0x03A3, 0x03CE },
          { 0x1D48, 0x1D48 }, { 0x1D57, 0x1D57 }, { 0x1E02, 0x1E03 }, { 0x1E06, 0x1E07 },
          { 0x1E0A, 0x1E11 }, { 0x1E17, 0x1E17 }, { 0x1E1C, 0x1E2B }, { 0x1E2F, 0x1E37 },
          { 0x1E3A, 0x1E3B }, { 0x1E40, 0x1E49 }, { 0x1E52, 0x1E5B }, { 0x1E5E, 0x1E63 },
          { 0x1E6A, 0x1E6F }, { 0x1E80, 0x1E87 }, { 0x1E8C, 0x1E97 }, { 0x1E9E, 0x1E9E },
          { 0x1EA0, 0x1EF9 }, { 0x2018, 0x201A }, { 0x201C, 0x201E }, { 0x2020, 0x2021 },
          { 0x2026, 0x2026 }, { 0x2030, 0x2030 }, { 0x2032, 0x2033 }, { 0x2039, 0x203A },
          { 0x2070, 0x2070 }, { 0x2074, 0x2079 }, { 0x207F, 0x2089 }, { 0x20AC, 0x20AC },
          { 0x2122, 0x2122 }, { 0x221E, 0x221E }, { 0x2264, 0x2265 } };

// Shared by both datatypes; unused places are 0.
struct TCombiningSequence {
    char32_t Code[3];
};
constexpr TCombiningSequence CombiningSequences[] = { { 0x0041, 0x030B }, { 0x0043, 0x0300 },
    { 0x0043, 0x0304 }, { 0x0043, 0x0306 }, { 0x0043, 0x0308 }, { 0x0043, 0x0315 },
    { 0x0043, 0x0323 }, { 0x0043, 0x0326 }, { 0x0043, 0x0328, 0x0306 }, { 0x0044, 0x0302 },
    { 0x0046, 0x0300 }, { 0x0046, 0x0304 }, { 0x0047, 0x0300 }, { 0x0048, 0x0304 },
    { 0x0048, 0x0326 }, { 0x0048, 0x0331 }, { 0x004A, 0x0301 }, { 0x004A, 0x030C },
    { 0x004B, 0x0300 }, { 0x004B, 0x0302 }, { 0x004B, 0x0304 }, { 0x004B, 0x0307 },
    { 0x004B, 0x0315 }, { 0x004B, 0x031B }, { 0x004B, 0x0326 }, { 0x004B, 0x035F, 0x0048 },
    { 0x004B, 0x035F, 0x0068 }, { 0x004C, 0x0302 }, { 0x004C, 0x0325 }, { 0x004C, 0x0325, 0x0304 },
    { 0x004C, 0x0326 }, { 0x004D, 0x0300 }, { 0x004D, 0x0302 }, { 0x004D, 0x0306 },
    { 0x004D, 0x0310 }, { 0x004E, 0x0302 }, { 0x004E, 0x0304 }, { 0x004E, 0x0306 },
    { 0x004E, 0x0326 }, { 0x0050, 0x0300 }, { 0x0050, 0x0304 }, { 0x0050, 0x0315 },
    { 0x0050, 0x0323 }, { 0x0052, 0x0306 }, { 0x0052, 0x0325 }, { 0x0052, 0x0325, 0x0304 },
    { 0x0053, 0x0300 }, { 0x0053, 0x0304 }, { 0x0053, 0x031B, 0x0304 }, { 0x0053, 0x0331 },
    { 0x0054, 0x0300 }, { 0x0054, 0x0304 }, { 0x0054, 0x0308 }, { 0x0054, 0x0315 },
    { 0x0054, 0x031B }, { 0x0055, 0x0307 }, { 0x005A, 0x0300 }, { 0x005A, 0x0304 },
    { 0x005A, 0x0306 }, { 0x005A, 0x0308 }, { 0x005A, 0x0327 }, { 0x0061, 0x030B },
    { 0x0063, 0x0300 }, { 0x0063, 0x0304 }, { 0x0063, 0x0306 }, { 0x0063, 0x0308 },
    { 0x0063, 0x0315 }, { 0x0063, 0x0323 }, { 0x0063, 0x0326 }, { 0x0063, 0x0328, 0x0306 },
    { 0x0064, 0x0302 }, { 0x0066, 0x0300 }, { 0x0066, 0x0304 }, { 0x0067, 0x0300 },
    { 0x0068, 0x0304 }, { 0x0068, 0x0326 }, { 0x006A, 0x0301 }, { 0x006B, 0x0300 },
    { 0x006B, 0x0302 }, { 0x006B, 0x0304 }, { 0x006B, 0x0307 }, { 0x006B, 0x0315 },
    { 0x006B, 0x031B }, { 0x006B, 0x0326 }, { 0x006B, 0x035F, 0x0068 }, { 0x006C, 0x0302 },
    { 0x006C, 0x0325 }, { 0x006C, 0x0325, 0x0304 }, { 0x006C, 0x0326 }, { 0x006D, 0x0300 },
    { 0x006D, 0x0302 }, { 0x006D, 0x0306 }, { 0x006D, 0x0310 }, { 0x006E, 0x0302 },
    { 0x006E, 0x0304 }, { 0x006E, 0x0306 }, { 0x006E, 0x0326 }, { 0x0070, 0x0300 },
    { 0x0070, 0x0304 }, { 0x0070, 0x0315 }, { 0x0070, 0x0323 }, { 0x0072, 0x0306 },
    { 0x0072, 0x0325 }, { 0x0072, 0x0325, 0x0304 }, { 0x0073, 0x0300 }, { 0x0073, 0x0304 },
    { 0x0073, 0x031B, 0x0304 }, { 0x0073, 0x0331 }, { 0x0074, 0x0300 }, { 0x0074, 0x0304 },
    { 0x0074, 0x0315 }, { 0x0074, 0x031B }, { 0x0075, 0x0307 }, { 0x007A, 0x0300 },
    { 0x007A, 0x0304 }, { 0x007A, 0x0306 }, { 0x007A, 0x0308 }, { 0x007A, 0x0327 },
    { 0x00C7, 0x0306 }, { 0x00DB, 0x0304 }, { 0x00E7, 0x0306 }, { 0x00FB, 0x0304 },
    { 0x00FF, 0x0301 }, { 0x010C, 0x0315 }, { 0x010C, 0x0323 }, { 0x010D, 0x0315 },
    { 0x010D, 0x0323 }, { 0x0113, 0x030D }, { 0x012A, 0x0301 }, { 0x012B, 0x0301 },
    { 0x014D, 0x030D }, { 0x017D, 0x0326 }, { 0x017D, 0x0327 }, { 0x017E, 0x0326 },
    { 0x017E, 0x0327 }, { 0x1E32, 0x0304 }, { 0x1E33, 0x0304 }, { 0x1E62, 0x0304 },
    { 0x1E63, 0x0304 }, { 0x1E6C, 0x0304 }, { 0x1E6D, 0x0304 }, { 0x1EA0, 0x0308 },
    { 0x1EA1, 0x0308 }, { 0x1ECC, 0x0308 }, { 0x1ECD, 0x0308 }, { 0x1EE4, 0x0304 },
    { 0x1EE4, 0x0308 }, { 0x1EE5, 0x0304 }, { 0x1EE5, 0x0308 } };

bool InRanges(std::span<const TCodeRange> ARanges, char32_t C)
{
    const auto It = std::upper_bound(ARanges.begin(), ARanges.end(), C,
        [](char32_t AValue, const TCodeRange& ARange) { return AValue < ARange.First; });
    return It != ARanges.begin() && C <= std::prev(It)->Last;
}

// Length in bytes of the longest combining sequence at APos, or 0. The longest match
// decides: a shorter one would leave a combining mark without its base.
std::size_t CombiningSequenceAt(std::string_view AText, std::size_t APos)
{
    char32_t Code[3] = {};
    std::size_t End[3] = {};
    std::size_t Pos = APos;
    std::size_t Count = 0;
    for (; Count < 3 && Pos < AText.size(); ++Count) {
        Code[Count] = NextCodePoint(AText, Pos);
        End[Count] = Pos;
    }
    std::size_t Best = 0;
    for (const TCombiningSequence& Sequence : CombiningSequences) {
        const std::size_t Length = Sequence.Code[2] ? 3 : 2;
        if (Length <= Count && Length > Best
            && std::equal(Sequence.Code, Sequence.Code + Length, Code))
            Best = Length;
    }
    return Best ? End[Best - 1] - APos : 0;
}

bool IsCombiningMark(char32_t C) { return C >= 0x0300 && C <= 0x036F; }

std::string CodePointText(std::string_view AText, std::size_t APos)
{
    std::size_t End = APos;
    const char32_t C = NextCodePoint(AText, End);
    return "\u201E" + std::string(AText.substr(APos, End - APos)) + "\u201C (" + CodePointName(C)
        + ")";
}

// The court validates the reason against the schema, which refuses characters outside
// datatype C (a dash "–" or typographic quotes, for example): refuse them here instead.
void RequireDatatypeC(const std::string& AValue)
{
    const std::size_t Bad = FindOutsideDatatype(AValue, TDinDatatype::C);
    if (Bad != std::string::npos)
        throw EEEBServiceError("Die Begründung enthält das Zeichen " + CodePointText(AValue, Bad)
            + ", das der XJustiz-Standard nicht zulässt. Bitte ersetzen Sie es.");
}

// --- Values copied from the incoming message. The court validates the answer against the
// schema, so a value its place cannot hold is refused before anything is written.

const char* const CourtWouldReject = " Das Gericht würde die Antwort zurückweisen.";

// A long value is shown by its start only.
std::string Shown(std::string_view AValue)
{
    constexpr std::size_t Limit = 60;
    if (AValue.size() <= Limit)
        return std::string(AValue);
    std::size_t Cut = Limit;
    while (Cut > 0 && (static_cast<unsigned char>(AValue[Cut]) & 0xC0) == 0x80)
        --Cut;
    return std::string(AValue.substr(0, Cut)) + "…";
}

// AWhat names the value in the incoming message, with its article ("Der Absender …").
void RequireCopiedText(std::string_view AValue, TDinDatatype ADatatype, const std::string& AWhat)
{
    if (FindInvalidUtf8(AValue) != std::string::npos)
        throw EEEBServiceError(AWhat + " ist nicht gültig UTF-8-kodiert." + CourtWouldReject);
    const std::size_t Bad = FindOutsideDatatype(AValue, ADatatype);
    if (Bad != std::string::npos)
        throw EEEBServiceError(AWhat + " enthält das Zeichen " + CodePointText(AValue, Bad)
            + ", das der XJustiz-Standard an dieser Stelle nicht zulässt." + CourtWouldReject);
}

// The schema's pattern for message ids: groups of 8, 4, 4, 4 and 12 characters joined by
// hyphens. Its character class "[0-9|A-F|a-f]" also admits "|", so this check does too.
bool IsSchemaUuid(std::string_view AValue)
{
    if (AValue.size() != 36)
        return false;
    for (std::size_t I = 0; I < AValue.size(); ++I) {
        const char C = AValue[I];
        if (I == 8 || I == 13 || I == 18 || I == 23) {
            if (C != '-')
                return false;
        } else if (!((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f')
                       || C == '|'))
            return false;
    }
    return true;
}

// The codes of the pension body list in the schema (gds.rvtraeger, version 2.0).
constexpr std::string_view RvTraegerCodes[] = { "02", "09", "10", "11", "12", "13", "15", "16",
    "17", "18", "21", "24", "25", "28", "70", "80" };

// A schema token: tab, CR and LF read as blanks, runs of blanks as one, none at the ends.
std::string CollapsedToken(std::string_view AValue)
{
    std::string Result;
    bool Blank = false;
    for (const char C : AValue) {
        if (C == ' ' || C == '\t' || C == '\n' || C == '\r') {
            Blank = !Result.empty();
            continue;
        }
        if (Blank)
            Result += ' ';
        Blank = false;
        Result += C;
    }
    return Result;
}

// The partner as the answer writes it; AWhoIncoming names it in the incoming message.
TEEBPartner CheckedPartner(const TEEBPartner& APartner, const std::string& AWhoIncoming)
{
    TEEBPartner Partner = APartner;
    switch (Partner.Kind) {
    case epSonstige:
        Partner.Value = SingleLinePartnerText(Partner.Value);
        RequireCopiedText(Partner.Value, TDinDatatype::D, "Der " + AWhoIncoming);
        break;
    case epRvTraeger:
        if (std::find(
                std::begin(RvTraegerCodes), std::end(RvTraegerCodes), CollapsedToken(Partner.Value))
            == std::end(RvTraegerCodes))
            throw EEEBServiceError("Der " + AWhoIncoming + " ist ein RV-Träger mit dem Code "
                + "\u201E" + Shown(Partner.Value)
                + "\u201C, den die XJustiz-Codeliste der Rentenversicherungsträger nicht kennt."
                + CourtWouldReject);
        break;
    case epGericht:
    case epFinanzbehoerde:
    case epPolizeibehoerde:
        // Codes of these lists are free tokens in the schema; XML text is all they need.
        break;
    }
    return Partner;
}

void CheckReceiptDate(TDateTime ADate)
{
    using namespace std::chrono;
    const TDateTime First(local_days(year(1) / January / 1).time_since_epoch());
    const TDateTime AfterLast(local_days(year(10000) / January / 1).time_since_epoch());
    if (ADate < First || ADate >= AfterLast)
        throw EEEBServiceError(
            "Das Empfangsdatum muss zwischen dem 01.01.0001 und dem 31.12.9999 liegen.");
}

// Checked and escaped value.
std::string XmlValue(const std::string& AValue)
{
    RequireXmlText(AValue);
    return XmlEscape(AValue);
}

void AppendLine(std::string& AOut, int AIndent, std::string_view AText)
{
    AOut.append(static_cast<std::size_t>(AIndent), ' ');
    AOut.append(AText);
    AOut.push_back('\n');
}

// <tns:NAME>VALUE</tns:NAME> on one line.
void AppendElement(std::string& AOut, int AIndent, std::string_view AName, std::string_view AValue)
{
    AOut.append(static_cast<std::size_t>(AIndent), ' ');
    AOut.append("<tns:").append(AName).append(">");
    AOut.append(AValue);
    AOut.append("</tns:").append(AName).append(">\n");
}

void AppendCommunicationPartner(std::string& AOut, const TEEBPartner& APartner)
{
    AppendLine(AOut, 12, "<tns:informationen>");
    AppendLine(AOut, 16, "<tns:auswahl_kommunikationspartner>");
    AppendPartnerXml(AOut, std::string(20, ' '), APartner);
    AppendLine(AOut, 16, "</tns:auswahl_kommunikationspartner>");
    AppendLine(AOut, 12, "</tns:informationen>");
}

void CheckRejection(const TEEBCreateOptions& AOptions)
{
    const std::string& Code = AOptions.RejectionCode;
    if (Code != "1" && Code != "2" && Code != "3" && Code != "4")
        throw EEEBServiceError("Ungültiger Ablehnungscode: " + Code);
    if (Code == "4" && IsBlank(AOptions.RejectionText))
        throw EEEBServiceError(
            "Bei Ablehnungsgrund \"Sonstige\" muss eine Begründung angegeben werden.");
    // The XJustiz list of rejection reasons knows 1 to 3 only; a court refuses "4".
    if (Code == "4")
        throw EEEBServiceError(
            "Der Ablehnungsgrund \"Sonstige\" ist im XJustiz-Standard nicht vorgesehen. "
            "Bitte wählen Sie einen der drei anderen Gründe und erläutern Sie ihn im Textfeld.");
}

std::chrono::sys_time<std::chrono::milliseconds> NowUtc()
{
    return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

std::string FormatDate(std::chrono::year_month_day ADate)
{
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%04d-%02u-%02u", static_cast<int>(ADate.year()),
        static_cast<unsigned>(ADate.month()), static_cast<unsigned>(ADate.day()));
    return Buffer;
}

} // namespace

TEEBCreateOptions TEEBCreateOptions::Default()
{
    TEEBCreateOptions Options;
    const std::time_t Now = std::time(nullptr);
    std::tm Local {};
    localtime_r(&Now, &Local);
    const std::chrono::year_month_day Today { std::chrono::year(Local.tm_year + 1900),
        std::chrono::month(static_cast<unsigned>(Local.tm_mon + 1)),
        std::chrono::day(static_cast<unsigned>(Local.tm_mday)) };
    Options.ReceiptDate = TDateTime(std::chrono::local_days(Today).time_since_epoch());
    return Options;
}

std::string XmlEscape(const std::string& AText)
{
    std::string Result;
    Result.reserve(AText.size());
    for (char C : AText) {
        switch (C) {
        case '&': Result += "&amp;"; break;
        case '<': Result += "&lt;"; break;
        case '>': Result += "&gt;"; break;
        case '"': Result += "&quot;"; break;
        case '\'': Result += "&apos;"; break;
        case '\r': Result += "&#13;"; break;
        default: Result += C;
        }
    }
    return Result;
}

std::size_t FindOutsideDatatype(std::string_view AText, TDinDatatype ADatatype)
{
    const std::span<const TCodeRange> Singles = ADatatype == TDinDatatype::C
        ? std::span<const TCodeRange>(DatatypeCSingles)
        : std::span<const TCodeRange>(DatatypeDSingles);
    for (std::size_t I = 0; I < AText.size();) {
        std::size_t Next = I;
        const char32_t C = NextCodePoint(AText, Next);
        // Only a combining mark after it can make a sequence; that check is rare.
        std::size_t After = Next;
        if (Next < AText.size() && IsCombiningMark(NextCodePoint(AText, After)))
            if (const std::size_t Length = CombiningSequenceAt(AText, I)) {
                I += Length;
                continue;
            }
        if (!InRanges(Singles, C))
            return I;
        I = Next;
    }
    return std::string_view::npos;
}

std::string SingleLinePartnerText(std::string_view AText)
{
    const auto IsBreak = [](char32_t C) {
        return C == '\t' || C == '\n' || C == '\r' || C == 0x85 || C == 0x2028 || C == 0x2029;
    };
    std::string Result;
    for (std::size_t I = 0; I < AText.size();) {
        std::size_t End = I;
        if (!IsUnicodeWhiteSpace(NextCodePoint(AText, End))) {
            Result.append(AText.substr(I, End - I));
            I = End;
            continue;
        }
        // A run of white space: kept as it is unless it breaks the line.
        bool Breaks = false;
        std::size_t RunEnd = I;
        while (RunEnd < AText.size()) {
            std::size_t Next = RunEnd;
            const char32_t C = NextCodePoint(AText, Next);
            if (!IsUnicodeWhiteSpace(C))
                break;
            Breaks = Breaks || IsBreak(C);
            RunEnd = Next;
        }
        if (Breaks)
            Result += ' ';
        else
            Result.append(AText.substr(I, RunEnd - I));
        I = RunEnd;
    }
    const std::size_t First = Result.find_first_not_of(' ');
    if (First == std::string::npos)
        return {};
    return Result.substr(First, Result.find_last_not_of(' ') - First + 1);
}

std::string NeueNachrichtenID()
{
    unsigned char Bytes[16];
    if (getentropy(Bytes, sizeof Bytes) != 0)
        throw Exception("Es steht keine Zufallsquelle für die Nachrichten-ID zur Verfügung.");
    Bytes[6] = static_cast<unsigned char>((Bytes[6] & 0x0F) | 0x40); // version 4
    Bytes[8] = static_cast<unsigned char>((Bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Id;
    Id.reserve(36);
    for (int I = 0; I < 16; ++I) {
        if (I == 4 || I == 6 || I == 8 || I == 10)
            Id += '-';
        Id += Hex[Bytes[I] >> 4];
        Id += Hex[Bytes[I] & 0x0F];
    }
    return Id;
}

std::string FormatIsoDateTimeUTC(std::chrono::sys_time<std::chrono::milliseconds> AUtc)
{
    using namespace std::chrono;
    const auto Day = floor<days>(AUtc);
    const hh_mm_ss Time { AUtc - Day };
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "T%02d:%02d:%02d.%03dZ",
        static_cast<int>(Time.hours().count()), static_cast<int>(Time.minutes().count()),
        static_cast<int>(Time.seconds().count()), static_cast<int>(Time.subseconds().count()));
    return FormatDate(year_month_day(Day)) + Buffer;
}

std::string FormatIsoDate(TDateTime ADate)
{
    return FormatDate(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(ADate)));
}

void AppendPartnerXml(
    std::string& ABuilder, const std::string& AIndent, const TEEBPartner& APartner)
{
    const char* Element = nullptr;
    const char* DefaultVersion = nullptr;
    bool FixedVersion = false;
    switch (APartner.Kind) {
    case epGericht: Element = "gericht", DefaultVersion = "3.7"; break;
    // The schema fixes this list's version: any other is refused.
    case epRvTraeger: Element = "rvTraeger", DefaultVersion = "2.0", FixedVersion = true; break;
    case epFinanzbehoerde: Element = "finanzbehoerde", DefaultVersion = "1.0"; break;
    // The schema names no version of the police list; its first one stands in.
    case epPolizeibehoerde: Element = "polizeibehoerde", DefaultVersion = "1.0"; break;
    case epSonstige: break;
    }
    if (!Element) {
        ABuilder += AIndent + "<tns:sonstige>" + XmlValue(APartner.Value) + "</tns:sonstige>\n";
        return;
    }
    const std::string Version = FixedVersion || IsBlank(APartner.ListVersionID)
        ? DefaultVersion
        : XmlValue(APartner.ListVersionID);
    ABuilder += AIndent + "<tns:" + Element + " listVersionID=\"" + Version + "\">\n";
    ABuilder += AIndent + "    <code>" + XmlValue(APartner.Value) + "</code>\n";
    ABuilder += AIndent + "</tns:" + Element + ">\n";
}

std::string BuildResponseXml362(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions)
{
    // The user's own choices first, then the values copied from the incoming message.
    if (!AOptions.Accepted) {
        CheckRejection(AOptions);
        if (!IsBlank(AOptions.RejectionText)) {
            RequireXmlText(AOptions.RejectionText);
            RequireDatatypeC(AOptions.RejectionText);
        }
    }
    CheckReceiptDate(AOptions.ReceiptDate);
    // The recipient of the request answers: the two partners swap places.
    const TEEBPartner Sender
        = CheckedPartner(AData.EmpfaengerHin, "Empfänger der eingehenden Nachricht");
    const TEEBPartner Recipient
        = CheckedPartner(AData.AbsenderHin, "Absender der eingehenden Nachricht");
    if (!IsBlank(AData.AktenzeichenEmpfaengerHin))
        RequireCopiedText(AData.AktenzeichenEmpfaengerHin, TDinDatatype::C,
            "Das Aktenzeichen des Empfängers der eingehenden Nachricht");
    if (!IsBlank(AData.AktenzeichenAbsenderHin))
        RequireCopiedText(AData.AktenzeichenAbsenderHin, TDinDatatype::C,
            "Das Aktenzeichen des Absenders der eingehenden Nachricht");
    if (!IsSchemaUuid(AData.OriginalOwnMessageID))
        throw EEEBServiceError("Die Nachrichten-ID der eingehenden Nachricht (\u201E"
            + Shown(AData.OriginalOwnMessageID)
            + "\u201C) ist keine UUID, wie der XJustiz-Standard sie verlangt." + CourtWouldReject);
    const std::string NewId = NeueNachrichtenID();

    std::string X;
    X.reserve(4096);
    AppendLine(X, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    AppendLine(X, 0, "<tns:nachricht.eeb.zuruecklaufend.2200007");
    AppendLine(X, 4, std::string("xmlns:tns=\"") + XJustizNamespace + "\"");
    AppendLine(X, 4, "xmlns:din91379=\"urn:xoev-de:kosit:xoev:datentyp:din-91379_2022-08\"");
    AppendLine(X, 4, "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
    AppendLine(X, 4,
        std::string("xsi:schemaLocation=\"") + XJustizNamespace + " xjustiz_2200_eeb_3_1.xsd\">");
    AppendLine(X, 4, "<tns:nachrichtenkopf xjustizVersion=\"3.6.2\">");
    AppendElement(X, 8, "erstellungszeitpunkt", FormatIsoDateTimeUTC(NowUtc()));

    AppendLine(X, 8, "<tns:absender>");
    AppendCommunicationPartner(X, Sender);
    if (!IsBlank(AData.AktenzeichenEmpfaengerHin))
        AppendElement(X, 12, "aktenzeichen", XmlValue(AData.AktenzeichenEmpfaengerHin));
    AppendElement(X, 12, "eigeneNachrichtenID", XmlValue(NewId));
    AppendLine(X, 8, "</tns:absender>");

    AppendLine(X, 8, "<tns:empfaenger>");
    AppendCommunicationPartner(X, Recipient);
    AppendLine(X, 12, "<tns:auswahl_aktenzeichen>");
    if (!IsBlank(AData.AktenzeichenAbsenderHin))
        AppendElement(X, 16, "aktenzeichen.freitext", XmlValue(AData.AktenzeichenAbsenderHin));
    else
        AppendElement(X, 16, "aktenzeichen.unbekannt", "true");
    AppendLine(X, 12, "</tns:auswahl_aktenzeichen>");
    AppendElement(X, 12, "fremdeNachrichtenID", XmlValue(AData.OriginalOwnMessageID));
    AppendLine(X, 8, "</tns:empfaenger>");

    AppendLine(X, 8, "<tns:herstellerinformation>");
    AppendElement(X, 12, "nameDesProdukts", "Zemro eEB");
    AppendElement(X, 12, "herstellerDesProdukts", "Norvane");
    AppendElement(X, 12, "version", XmlValue(ProductVersion));
    AppendLine(X, 8, "</tns:herstellerinformation>");
    AppendLine(X, 4, "</tns:nachrichtenkopf>");

    // The schema allows either the receipt or the rejection, then the deviating recipient.
    AppendLine(X, 4, "<tns:fachdaten>");
    if (AOptions.Accepted)
        AppendElement(X, 8, "empfangsbestaetigung", FormatIsoDate(AOptions.ReceiptDate));
    else {
        AppendLine(X, 8, "<tns:stoerungsmeldung>");
        AppendLine(X, 12, "<tns:stoerungsID listVersionID=\"2.1\">");
        AppendLine(X, 16, "<code>" + XmlValue(AOptions.RejectionCode) + "</code>");
        AppendLine(X, 12, "</tns:stoerungsID>");
        if (!IsBlank(AOptions.RejectionText))
            AppendElement(X, 12, "stoerungsGrund", XmlValue(AOptions.RejectionText));
        AppendLine(X, 8, "</tns:stoerungsmeldung>");
    }
    if (AOptions.DeviatingRecipient)
        AppendElement(X, 8, "zustellungsempfaenger.abweichend", "true");
    AppendLine(X, 4, "</tns:fachdaten>");
    AppendLine(X, 0, "</tns:nachricht.eeb.zuruecklaufend.2200007>");
    return X;
}

void TEEBService::CreateResponseFile(const std::string& AInputXJustizFile,
    const std::string& AOutputXmlFile, const std::string& AOutputPdfFile,
    const TEEBCreateOptions& AOptions)
{
    if (IsBlank(AOutputXmlFile))
        throw EEEBServiceError("Keine XML-Ausgabedatei übergeben.");
    if (AOptions.CreatePdf && IsBlank(AOutputPdfFile))
        throw EEEBServiceError("Keine PDF-Ausgabedatei übergeben.");

    // Both outputs exist in memory before any file is touched.
    const TEEBRequestData Data = LoadRequestDataFromFile(AInputXJustizFile);
    const std::string Xml = "\xEF\xBB\xBF" + BuildResponseXml362(Data, AOptions);
    std::string Pdf;
    if (AOptions.CreatePdf)
        Pdf = TEEBPdfBuilder::BuildPdfBytes(Data, AOptions, CurrentFooterTime());

    if (SameTargetFile(AInputXJustizFile, AOutputXmlFile)
        || (AOptions.CreatePdf && SameTargetFile(AInputXJustizFile, AOutputPdfFile)))
        throw EEEBServiceError(
            "Die Ausgabedatei ist die eingehende Nachricht selbst. Bitte wählen Sie einen anderen "
            "Namen, damit die Nachricht des Gerichts erhalten bleibt.");
    if (AOptions.CreatePdf && SameTargetFile(AOutputXmlFile, AOutputPdfFile))
        throw EEEBServiceError("Die Antwort und das PDF würden in dieselbe Datei geschrieben. "
                               "Bitte wählen Sie für die Antwort einen Namen mit der Endung .xml.");

    ForceDirectoriesOf(AOutputXmlFile);
    if (!AOptions.CreatePdf) {
        WriteFileAtomic(AOutputXmlFile, Xml);
        return;
    }
    ForceDirectoriesOf(AOutputPdfFile);
    // The PDF is renamed first, the answer last: the answer is what goes to the court, so its
    // rename is the moment the whole answer counts as written. Only a failure between the two
    // renames leaves a new PDF beside the old answer, and the message says so.
    const TFileToCommit Files[] = { { AOutputPdfFile, Pdf }, { AOutputXmlFile, Xml } };
    try {
        CommitFiles(Files);
    } catch (const EPartlyCommitted& E) {
        throw EFileError("Das PDF \u201E" + AOutputPdfFile
            + "\u201C wurde bereits geschrieben, die Antwort (XML) \u201E" + AOutputXmlFile
            + "\u201C jedoch nicht (" + E.Reason()
            + "). Eine bisherige Antwort unter diesem Namen ist unverändert.");
    }
}
