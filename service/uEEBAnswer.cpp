// Writing the returning eEB message, line by line.
#include "uEEBAnswer.h"

#include "uEEBClock.h"
#include "uEEBDatatypes.h"
#include "uEEBText.h"
#include "uEEBVersion.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* XJustizNamespace = "http://www.xjustiz.de";

// A value the answer cannot carry as XML 1.0 text is refused rather than written.
void RequireXmlText(const std::string& AValue)
{
    const TTextFault Fault = FindInvalidXmlText(AValue);
    if (Fault.At == std::string::npos)
        return;
    if (Fault.Char)
        throw EEEBServiceError("Ein Text enthält das Zeichen " + CodePointName(*Fault.Char)
            + ", das in XML nicht erlaubt ist. Bitte entfernen Sie es, zum Beispiel aus der "
              "Begründung.");
    throw EEEBServiceError("Ein Text der Antwort ist nicht gültig UTF-8-kodiert.");
}

std::string CodePointText(std::string_view AText, std::size_t APos)
{
    std::size_t End = APos;
    const char32_t C = NextCodePoint(AText, End);
    return "\u201E" + std::string(AText.substr(APos, End - APos)) + "\u201C (" + CodePointName(C)
        + ")";
}

// The court validates the reason against the schema, which refuses characters outside
// datatype C (a dash "–" or typographic quotes, for example): refuse them here instead, all in
// one message, each once, in the order they first appear.
void RequireDatatypeC(const std::string& AValue)
{
    std::vector<std::string> Refused;
    for (std::size_t Bad = FindOutsideDatatype(AValue, TDinDatatype::C); Bad != std::string::npos;
         Bad = FindOutsideDatatype(AValue, TDinDatatype::C, Bad)) {
        std::string Shown = CodePointText(AValue, Bad);
        if (std::find(Refused.begin(), Refused.end(), Shown) == Refused.end())
            Refused.push_back(std::move(Shown));
        NextCodePoint(AValue, Bad);
    }
    if (Refused.empty())
        return;
    if (Refused.size() == 1)
        throw EEEBServiceError("Die Begründung enthält das Zeichen " + Refused.front()
            + ", das der XJustiz-Standard nicht zulässt. Bitte ersetzen Sie es.");
    std::string List;
    for (std::size_t I = 0; I < Refused.size(); ++I)
        List += (I == 0 ? "" : I + 1 == Refused.size() ? " und " : ", ") + Refused[I];
    throw EEEBServiceError("Die Begründung enthält die Zeichen " + List
        + ", die der XJustiz-Standard nicht zulässt. Bitte ersetzen Sie sie.");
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

// The partner as the answer writes it; AWhoIncoming names it in the incoming message, AMissing
// says what is wrong when the message names nobody there.
TEEBPartner CheckedPartner(
    const TEEBPartner& APartner, const std::string& AWhoIncoming, const char* AMissing)
{
    // No partner, an empty code or an empty name: the schema takes it, but it reaches nobody.
    if (TrimUnicodeWhiteSpace(APartner.Value).empty())
        throw EEEBServiceError(AMissing);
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
    // Receipt cannot be confirmed for a day that has not come yet.
    if (floor<days>(ADate) > floor<days>(LocalNow()))
        throw EEEBServiceError("Das Empfangsdatum " + GermanDate(ADate) + " liegt in der Zukunft.");
}

// Checked and escaped value.
std::string XmlValue(const std::string& AValue)
{
    RequireXmlText(AValue);
    return XmlEscape(AValue);
}

// In an attribute a parser reads a line feed or tab as a blank: they are written as
// references, so the value arrives as it came in.
std::string XmlAttributeValue(const std::string& AValue)
{
    std::string Result;
    for (const char C : XmlValue(AValue)) {
        if (C == '\n')
            Result += "&#10;";
        else if (C == '\t')
            Result += "&#9;";
        else
            Result += C;
    }
    return Result;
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
    // The XJustiz list of rejection reasons knows 1 to 3 only; a court refuses "4", whatever
    // text comes with it.
    if (Code == "4")
        throw EEEBServiceError(
            "Der Ablehnungsgrund \"Sonstige\" ist im XJustiz-Standard nicht vorgesehen. "
            "Bitte wählen Sie einen der drei anderen Gründe und erläutern Sie ihn im Textfeld.");
}

std::string FormatDate(const TDateParts& ADate)
{
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%04d-%02u-%02u", ADate.Year, ADate.Month, ADate.Day);
    return Buffer;
}

} // namespace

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
    // Split as a wall-clock time: the value is UTC already and is not converted.
    const TDateParts Parts = SplitDateTime(TDateTime(AUtc.time_since_epoch()));
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "T%02d:%02d:%02d.%03dZ", Parts.Hour, Parts.Minute,
        Parts.Second, Parts.Millisecond);
    return FormatDate(Parts) + Buffer;
}

std::string FormatIsoDate(TDateTime ADate) { return FormatDate(SplitDateTime(ADate)); }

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
        : XmlAttributeValue(APartner.ListVersionID);
    ABuilder += AIndent + "<tns:" + Element + " listVersionID=\"" + Version + "\">\n";
    ABuilder += AIndent + "    <code>" + XmlValue(APartner.Value) + "</code>\n";
    ABuilder += AIndent + "</tns:" + Element + ">\n";
}

std::string BuildResponseXml362(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions)
{
    return BuildResponseXml362(AData, AOptions, NeueNachrichtenID(), UtcNow());
}

std::string BuildResponseXml362(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const std::string& ANewId, std::chrono::sys_time<std::chrono::milliseconds> ACreated)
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
        = CheckedPartner(AData.EmpfaengerHin, "Empfänger der eingehenden Nachricht",
            "Die Nachricht nennt keinen Empfänger; die Antwort hätte keinen Absender.");
    const TEEBPartner Recipient
        = CheckedPartner(AData.AbsenderHin, "Absender der eingehenden Nachricht",
            "Die Nachricht nennt keinen Absender; die Antwort hätte keinen Empfänger.");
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
    AppendElement(X, 8, "erstellungszeitpunkt", FormatIsoDateTimeUTC(ACreated));

    AppendLine(X, 8, "<tns:absender>");
    AppendCommunicationPartner(X, Sender);
    if (!IsBlank(AData.AktenzeichenEmpfaengerHin))
        AppendElement(X, 12, "aktenzeichen", XmlValue(AData.AktenzeichenEmpfaengerHin));
    AppendElement(X, 12, "eigeneNachrichtenID", XmlValue(ANewId));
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
    AppendElement(X, 12, "nameDesProdukts", XmlValue(ZemroProductName));
    AppendElement(X, 12, "herstellerDesProdukts", XmlValue(ZemroMaker));
    AppendElement(X, 12, "version", XmlValue(ZemroVersion));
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
