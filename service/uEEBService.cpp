// Writing the returning eEB message and running one whole answer.
#include "uEEBService.h"

#include "uEEBPdfBuilder.h"
#include "uEEBText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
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
    if (FindInvalidUtf8(AValue) != std::string::npos)
        throw EEEBServiceError("Ein Text der Antwort ist nicht gültig UTF-8-kodiert.");
    for (std::size_t I = 0; I < AValue.size();) {
        const char32_t C = NextCodePoint(AValue, I);
        if ((C < 0x20 && C != '\t' && C != '\n' && C != '\r') || C == 0xFFFE || C == 0xFFFF)
            throw EEEBServiceError("Ein Text enthält das Zeichen " + CodePointName(C)
                + ", das in XML nicht erlaubt ist. Bitte entfernen Sie es, zum Beispiel aus der "
                  "Begründung.");
    }
}

// Single characters of DIN 91379 datatype C, the repertoire the schema allows for the
// free reason text. Combining sequences are left out: refusing them is safe.
constexpr std::pair<char32_t, char32_t> DatatypeC[] = { { 0x0009, 0x000A }, { 0x000D, 0x000D },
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

// The court validates the reason against the schema, which refuses characters outside
// datatype C (a dash "–" or typographic quotes, for example): refuse them here instead.
void RequireDatatypeC(const std::string& AValue)
{
    for (std::size_t I = 0; I < AValue.size();) {
        const std::size_t Start = I;
        const char32_t C = NextCodePoint(AValue, I);
        const bool Allowed = std::any_of(std::begin(DatatypeC), std::end(DatatypeC),
            [C](const auto& ARange) { return C >= ARange.first && C <= ARange.second; });
        if (!Allowed)
            throw EEEBServiceError("Die Begründung enthält das Zeichen \u201E"
                + AValue.substr(Start, I - Start) + "\u201C (" + CodePointName(C)
                + "), das der XJustiz-Standard nicht zulässt. Bitte ersetzen Sie es.");
    }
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
        default: Result += C;
        }
    }
    return Result;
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
    if (!AOptions.Accepted)
        CheckRejection(AOptions);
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

    // The recipient of the request answers: the two partners swap places.
    AppendLine(X, 8, "<tns:absender>");
    AppendCommunicationPartner(X, AData.EmpfaengerHin);
    if (!IsBlank(AData.AktenzeichenEmpfaengerHin))
        AppendElement(X, 12, "aktenzeichen", XmlValue(AData.AktenzeichenEmpfaengerHin));
    AppendElement(X, 12, "eigeneNachrichtenID", XmlValue(NewId));
    AppendLine(X, 8, "</tns:absender>");

    AppendLine(X, 8, "<tns:empfaenger>");
    AppendCommunicationPartner(X, AData.AbsenderHin);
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
        if (!IsBlank(AOptions.RejectionText)) {
            const std::string Reason = XmlValue(AOptions.RejectionText);
            RequireDatatypeC(AOptions.RejectionText);
            AppendElement(X, 12, "stoerungsGrund", Reason);
        }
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

    const TEEBRequestData Data = LoadRequestDataFromFile(AInputXJustizFile);
    const std::string Xml = BuildResponseXml362(Data, AOptions);

    ForceDirectoriesOf(AOutputXmlFile);
    WriteFileAtomic(AOutputXmlFile, "\xEF\xBB\xBF" + Xml);

    if (AOptions.CreatePdf)
        TEEBPdfBuilder::BuildPdf(Data, AOptions, AOutputPdfFile);
}
