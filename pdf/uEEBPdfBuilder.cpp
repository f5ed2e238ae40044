/*
 * Lays out the one-page acknowledgement and turns it into PDF bytes or an atomically written file.
 * LayoutPage draws three boxes and a footer onto a fresh TSimplePdf. Both builder entry points
 * pass through AcknowledgementPdfBytes, and writing happens only after the bytes are complete. The
 * footer time is either given by the caller or read by CurrentFooterTime from the clock and the
 * user's LC_TIME. The date helpers index texts in UTF-16 code units, so positions count characters
 * rather than UTF-8 bytes.
 */
#include "uEEBPdfBuilder.h"

#include "uEEBClock.h"
#include "uEEBCodeList.h"
#include "uEEBFiles.h"
#include "uEEBPdfLayout.h"
#include "uEEBSimplePdf.h"
#include "uEEBText.h"
#include "uEEBVersion.h"

#include <array>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>
#include <string_view>
#include <vector>

#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace {

// --- Texts counted in UTF-16 code units

std::u16string IsoDateToGermanDate16(const std::u16string& AValue)
{
    // Only the dash positions are checked: "2024-03-05T10" gives "05.03.2024", and anything after
    // the tenth unit is dropped.
    if (AValue.size() >= 10 && AValue[4] == u'-' && AValue[7] == u'-')
        return AValue.substr(8, 2) + u"." + AValue.substr(5, 2) + u"." + AValue.substr(0, 4);
    return AValue;
}

// --- Dates of the page

// "dd.mm.yyyy hh" + separator + "nn".
std::string GermanDateTime(TDateTime AValue, const std::string& ATimeSeparator)
{
    // Hour and minute are zero-padded, so 9:05 with separator "." gives the date followed by "
    // 09.05".
    const TDateParts Parts = SplitDateTime(AValue);
    std::array<char, 16> Hour {};
    std::array<char, 16> Minute {};
    std::snprintf(Hour.data(), Hour.size(), "%02d", Parts.Hour);
    std::snprintf(Minute.data(), Minute.size(), "%02d", Parts.Minute);
    return GermanDate(AValue) + " " + Hour.data() + ATimeSeparator + Minute.data();
}

std::string LocaleTimeSeparator()
{
    // The user's LC_TIME (through LC_ALL, LC_TIME or LANG), not the process's C locale.
    const locale_t Locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    // Without a usable user locale the footer falls back to ":".
    if (Locale == static_cast<locale_t>(nullptr))
        return ":";
    // The format text is copied into a std::string before freelocale, because the pointer returned
    // by nl_langinfo_l belongs to the locale.
    const std::string Format = nl_langinfo_l(T_FMT, Locale);
    freelocale(Locale);
    return TimeSeparatorOfFormat(Format);
}

// --- The acknowledgement page

void LayoutPage(TSimplePdf& APdf, const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const TPdfFooterTime& AFooter)
{
    // Y is a baseline in points from the page bottom; each AddLine lowers it by size plus 5, so a
    // 10-point line takes 15 points and an 11-point bold line takes 16.
    double Y = 800;
    APdf.AddBoldLine(Y, 50, "Elektronisches Empfangsbekenntnis", 16);

    // Box 1: the incoming message.
    APdf.AddBox(45, 575, 505, 190);
    Y = 735;
    APdf.AddBoldLine(Y, 60, "Nachricht", 11);
    // One reading of the court list names both partners; its errors leave LayoutPage before any
    // byte is produced.
    const auto [Absender, Empfaenger] = PartnerTexts(AData.AbsenderHin, AData.EmpfaengerHin);
    APdf.AddLine(Y, 60, "Absender: " + Absender, 10);
    APdf.AddLine(Y, 60, "Empfänger: " + Empfaenger, 10);
    APdf.AddLine(Y, 60, "Aktenzeichen Absender: " + AData.AktenzeichenAbsenderHin, 10);
    APdf.AddLine(Y, 60, "Aktenzeichen Empfänger: " + AData.AktenzeichenEmpfaengerHin, 10);
    APdf.AddLine(Y, 60, "Fremde Nachrichten-ID: " + AData.OriginalOwnMessageID, 10);
    if (!IsBlank(AData.Kurzrubrum))
        APdf.AddLine(Y, 60, "Kurzrubrum: " + AData.Kurzrubrum, 10);
    if (!IsBlank(AData.ErstellungszeitpunktHin))
        APdf.AddLine(Y, 60,
            "Erstellungszeitpunkt der Nachricht: "
                + IsoDateTimeToGermanDateTime(AData.ErstellungszeitpunktHin),
            10);

    // Box 2: the decision, always at the same height.
    Y = 525;
    // Box 2 restarts at Y 525 whatever box 1 printed, so its lines never depend on the optional
    // message lines.
    APdf.AddBox(45, 430, 505, 130);
    APdf.AddBoldLine(Y, 60, "Erklärung", 11);
    APdf.AddLine(Y, 60,
        AOptions.Accepted ? "Der Empfang wird bestätigt." : "Der Empfang wird abgelehnt.", 10);
    APdf.AddLine(Y, 60, "Datum: " + GermanDate(AOptions.ReceiptDate), 10);
    APdf.AddLine(Y, 60,
        AOptions.DeviatingRecipient ? "Abweichender Zustellungsempfänger: ja"
                                    : "Abweichender Zustellungsempfänger: nein",
        10);
    // An accepted answer leaves Y at 464 after this box; a rejection reaches 449, or 434 with a
    // reason.
    if (!AOptions.Accepted) {
        APdf.AddLine(Y, 60, "Ablehnungscode: " + AOptions.RejectionCode, 10);
        if (!IsBlank(AOptions.RejectionText))
            APdf.AddLine(Y, 60, "Begründung: " + AOptions.RejectionText, 10);
    }

    // Box 3: the documents; it follows the decision lines, and the list stops above the footer.
    Y -= 80;
    // The box is fixed at 165 to 415 while the heading's baseline moves with the decision lines:
    // after an acceptance, 464 - 80 = 384.
    APdf.AddBox(45, 165, 505, 250);
    APdf.AddBoldLine(Y, 60, "Vom eEB betroffene Schriftgutobjekte", 11);
    if (AData.ReportItems.empty())
        APdf.AddLine(Y, 60, "Keine Detaildaten gefunden.", 10);
    for (std::size_t I = 0; I < AData.ReportItems.size(); ++I) {
        // Items stop before a baseline below 200, above the footer at 120, and the rest are left
        // out. After an acceptance the items start at 368, so at most 12 fit (368 - 15 x 11 =
        // 203).
        if (Y < 200)
            break;
        const TEEBReportItem& Item = AData.ReportItems[I];
        // Items are numbered from 1 in ReportItems order.
        APdf.AddLine(Y, 60,
            std::to_string(I + 1) + ". " + Item.Anzeigename + " | Typ: " + Item.Typ
                + " | Datum: " + IsoDateToGermanDate(Item.DatumDesSchreibens),
            10);
    }

    // Footer.
    Y = 120;
    APdf.AddLine(Y, 50, std::string("Erstellt mit ") + ZemroProductName, 10);
    APdf.AddLine(Y, 50, "Erstellt am: " + GermanDateTime(AFooter.Now, AFooter.TimeSeparator), 10);
}

} // namespace

// The clock and locale are read at each call, so two calls can differ in the footer.
void TEEBPdfBuilder::BuildPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const std::string& AOutputPdfFile)
{
    WriteAcknowledgementPdf(AData, AOptions, AOutputPdfFile, CurrentFooterTime());
}

std::string TEEBPdfBuilder::BuildPdfBytes(
    const TEEBRequestData& AData, const TEEBCreateOptions& AOptions)
{
    return AcknowledgementPdfBytes(AData, AOptions, CurrentFooterTime());
}

void WriteAcknowledgementPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const std::string& AOutputPdfFile, const TPdfFooterTime& AFooter)
{
    // The path is checked before layout, so a blank path reads no court list.
    if (IsBlank(AOutputPdfFile))
        throw Exception("Keine PDF-Ausgabedatei übergeben.");
    // Building the bytes before creating folders or writing means a layout or code-list failure
    // leaves any existing PDF untouched.
    const std::string File = AcknowledgementPdfBytes(AData, AOptions, AFooter);
    ForceDirectoriesOf(AOutputPdfFile);
    WriteFileAtomic(AOutputPdfFile, File);
}

std::string AcknowledgementPdfBytes(
    const TEEBRequestData& AData, const TEEBCreateOptions& AOptions, const TPdfFooterTime& AFooter)
{
    TSimplePdf Pdf;
    LayoutPage(Pdf, AData, AOptions, AFooter);
    return Pdf.FileBytes();
}

TPdfFooterTime CurrentFooterTime() { return { LocalNow(), LocaleTimeSeparator() }; }

std::string TimeSeparatorOfFormat(const std::string& ATimeFormat)
{
    // Tokens: a conversion letter, or literal text (conversion 0).
    struct TToken {
        char Conversion;
        std::string Text;
    };
    std::vector<TToken> Tokens;
    for (std::size_t I = 0; I < ATimeFormat.size(); ++I) {
        // A character that is not "%", or a "%" in the last position, is kept as literal text.
        if (ATimeFormat[I] != '%' || I + 1 >= ATimeFormat.size()) {
            Tokens.push_back({ 0, std::string(1, ATimeFormat[I]) });
            continue;
        }
        ++I;
        // glibc flags and width, then the E or O modifier.
        while (I + 1 < ATimeFormat.size()
            && std::string_view("_-0^#123456789").find(ATimeFormat[I]) != std::string_view::npos)
            ++I;
        if (I + 1 < ATimeFormat.size() && (ATimeFormat[I] == 'E' || ATimeFormat[I] == 'O'))
            ++I;
        const char Conversion = ATimeFormat[I];
        if (Conversion == '%')
            Tokens.push_back({ 0, "%" });
        else if (Conversion == 'T')
            Tokens.insert(
                Tokens.end(), { { 'H', "" }, { 0, ":" }, { 'M', "" }, { 0, ":" }, { 'S', "" } });
        else if (Conversion == 'R')
            Tokens.insert(Tokens.end(), { { 'H', "" }, { 0, ":" }, { 'M', "" } });
        else
            Tokens.push_back({ Conversion, "" });
    }

    // Only the first hour conversion (H, I, k or l) is examined. Literal text up to a directly
    // following M is the separator: "%Hh%M" gives "h". "%H%M", or an hour followed by anything
    // else, gives ":".
    for (std::size_t I = 0; I < Tokens.size(); ++I) {
        if (std::string_view("HIkl").find(Tokens[I].Conversion) == std::string_view::npos)
            continue;
        std::string Between;
        std::size_t Next = I + 1;
        for (; Next < Tokens.size() && Tokens[Next].Conversion == 0; ++Next)
            Between += Tokens[Next].Text;
        if (Next < Tokens.size() && Tokens[Next].Conversion == 'M' && !Between.empty())
            return Between;
        break;
    }
    return ":";
}

std::string IsoDateToGermanDate(const std::string& AValue)
{
    const std::u16string Value = Utf8ToUtf16(AValue);
    // Text that fails the dash check is returned as received, with no UTF-16 round trip.
    if (Value.size() >= 10 && Value[4] == u'-' && Value[7] == u'-')
        return Utf16ToUtf8(IsoDateToGermanDate16(Value));
    return AValue;
}

std::string IsoDateTimeToGermanDateTime(const std::string& AValue)
{
    const std::u16string Value = Utf8ToUtf16(AValue);
    // Below 10 units the text is returned unchanged, and from 10 to 15 units only the date is
    // returned. From 16 units, units 11 to 15 are read as the time: "2024-03-05T10:15:00Z" gives
    // "05.03.2024, 10:15 Uhr".
    if (Value.size() < 10)
        return AValue;
    const std::u16string Date = IsoDateToGermanDate16(Value.substr(0, 10));
    if (Value.size() < 16)
        return Utf16ToUtf8(Date);
    return Utf16ToUtf8(Date + u", " + Value.substr(11, 5) + u" Uhr");
}
