/*
 * Tests the answer writer directly, without files. BuildResponseXml362 turns request data and
 * create options into the full answer text, and AppendPartnerXml, XmlEscape, the date formatters
 * and NeueNachrichtenID are also checked on their own. A golden test pins the whole output for one
 * rejection. Table-driven cases then cover the fachdaten of each decision, partner lines, refused
 * rejection codes and reason characters, copied values the schema would refuse, and
 * carriage-return escaping. Most results also run through the schema check.
 */
#include "support.h"
#include "uEEBAnswer.h"
#include "uEEBReader.h"
#include "uEEBText.h"
#include "uEEBVersion.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

namespace {

// Builds a TDateTime for a local calendar day plus whole hours, with minutes always zero. For
// example, Day(2026, 12, 14, 15) is 14 December 2026 at 15:00.
TDateTime Day(int AYear, unsigned AMonth, unsigned ADay, int AHour = 0)
{
    using namespace std::chrono;
    return TDateTime(
        local_days(year(AYear) / month(AMonth) / day(ADay)).time_since_epoch() + hours(AHour));
}

// Default options carrying the given decision. The receipt date is fixed at 14 December 2026,
// 15:00, so the expected empfangsbestaetigung is 2026-12-14, without the hour.
TEEBCreateOptions Decision(bool AAccepted, const std::string& ACode = "1",
    const std::string& AText = "", bool ADeviating = false)
{
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    Options.Accepted = AAccepted;
    Options.ReceiptDate = Day(2026, 12, 14, 15);
    Options.RejectionCode = ACode;
    Options.RejectionText = AText;
    Options.DeviatingRecipient = ADeviating;
    return Options;
}

// Returns the text between the first AFrom and the next ATo after it, markers excluded, or
// "<missing>" when either is absent. For example, "a[b]c" with "[" and "]" gives "b".
std::string Between(const std::string& AText, const std::string& AFrom, const std::string& ATo)
{
    const auto Start = AText.find(AFrom);
    const auto End = AText.find(ATo, Start);
    if (Start == std::string::npos || End == std::string::npos)
        return "<missing>";
    return AText.substr(Start + AFrom.size(), End - Start - AFrom.size());
}

// Prints the case name and the whole XML on failure, so a schema error can be traced to its place
// in the text.
void ExpectSchemaValid(const std::string& AXml, const std::string& ACase)
{
    EXPECT_EQ(SchemaErrors(AXml), "") << ACase << "\n" << AXml;
}

TEST(Writer, GoldenRejection)
{
    // A rejection carries our sender's file number, the request's message ID as
    // fremdeNachrichtenID, a stoerungsmeldung with code 2 and its reason, and the
    // deviating-recipient flag. No empfangsbestaetigung is written.
    const std::string Expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<tns:nachricht.eeb.zuruecklaufend.2200007
    xmlns:tns="http://www.xjustiz.de"
    xmlns:din91379="urn:xoev-de:kosit:xoev:datentyp:din-91379_2022-08"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xsi:schemaLocation="http://www.xjustiz.de xjustiz_2200_eeb_3_1.xsd">
    <tns:nachrichtenkopf xjustizVersion="3.6.2">
        <tns:erstellungszeitpunkt>2026-12-14T08:05:09.042Z</tns:erstellungszeitpunkt>
        <tns:absender>
            <tns:informationen>
                <tns:auswahl_kommunikationspartner>
                    <tns:sonstige>Kanzlei Muster &amp; Partner</tns:sonstige>
                </tns:auswahl_kommunikationspartner>
            </tns:informationen>
            <tns:aktenzeichen>MU-2026-0815</tns:aktenzeichen>
            <tns:eigeneNachrichtenID>0f8fad5b-d9cb-469f-a165-70867728950e</tns:eigeneNachrichtenID>
        </tns:absender>
        <tns:empfaenger>
            <tns:informationen>
                <tns:auswahl_kommunikationspartner>
                    <tns:gericht listVersionID="3.6">
                        <code>B1400S</code>
                    </tns:gericht>
                </tns:auswahl_kommunikationspartner>
            </tns:informationen>
            <tns:auswahl_aktenzeichen>
                <tns:aktenzeichen.freitext>3 C 123/26</tns:aktenzeichen.freitext>
            </tns:auswahl_aktenzeichen>
            <tns:fremdeNachrichtenID>5558aeab-4b75-44db-80e5-7219da4751a2</tns:fremdeNachrichtenID>
        </tns:empfaenger>
        <tns:herstellerinformation>
            <tns:nameDesProdukts>Zemro eEB</tns:nameDesProdukts>
            <tns:herstellerDesProdukts>Norvane</tns:herstellerDesProdukts>
            <tns:version>)"
        + std::string(ZemroVersion) + R"(</tns:version>
        </tns:herstellerinformation>
    </tns:nachrichtenkopf>
    <tns:fachdaten>
        <tns:stoerungsmeldung>
            <tns:stoerungsID listVersionID="2.1">
                <code>2</code>
            </tns:stoerungsID>
            <tns:stoerungsGrund>Anlage 3 fehlt.
Bitte erneut senden.</tns:stoerungsGrund>
        </tns:stoerungsmeldung>
        <tns:zustellungsempfaenger.abweichend>true</tns:zustellungsempfaenger.abweichend>
    </tns:fachdaten>
</tns:nachricht.eeb.zuruecklaufend.2200007>
)";
    using namespace std::chrono;
    // A fixed creation time and message ID make the output repeatable. For example, 08:05:09.042
    // UTC appears as 2026-12-14T08:05:09.042Z.
    const sys_time<milliseconds> Created = sys_days(2026y / December / 14) + 8h + 5min + 9s + 42ms;
    const std::string Xml = BuildResponseXml362(SampleRequest(),
        Decision(false, "2", "Anlage 3 fehlt.\nBitte erneut senden.", true),
        "0f8fad5b-d9cb-469f-a165-70867728950e", Created);
    // Exact match: the reason keeps its line feed literally inside the element, and an ampersand
    // in the sender's text appears as &amp;.
    EXPECT_EQ(Xml, Expected);
    ExpectSchemaValid(Xml, "golden");
}

TEST(Writer, DecisionsGiveTheirFachdatenAndValidate)
{
    // A confirmation carries only the day of the receipt date, and a deviating recipient adds its
    // flag after everything else in fachdaten.
    const std::string Receipt
        = "        <tns:empfangsbestaetigung>2026-12-14</tns:empfangsbestaetigung>\n";
    const std::string Deviating
        = "        "
          "<tns:zustellungsempfaenger.abweichend>true</tns:zustellungsempfaenger.abweichend>\n";
    // Builds a stoerungsmeldung with the given code and an optional reason line, which sits before
    // the deviating flag when both appear.
    auto Rejection = [](const std::string& ACode, const std::string& AReasonLine) {
        return "        <tns:stoerungsmeldung>\n"
               "            <tns:stoerungsID listVersionID=\"2.1\">\n"
               "                <code>"
            + ACode
            + "</code>\n"
              "            </tns:stoerungsID>\n"
            + AReasonLine + "        </tns:stoerungsmeldung>\n";
    };
    struct Case {
        const char* Name;
        TEEBCreateOptions Options;
        std::string Fachdaten;
    };
    // Accepting ignores any code and text. A reason made only of blanks and line feeds is left
    // out, while any other reason is kept as given, surrounding blanks included, and escaped.
    const Case Cases[] = {
        { "confirm", Decision(true), Receipt },
        { "confirm, deviating recipient", Decision(true, "1", "", true), Receipt + Deviating },
        { "confirm ignores a leftover code and text", Decision(true, "9", "alter Text"), Receipt },
        { "reject 1 without text", Decision(false, "1", " \n "), Rejection("1", "") },
        { "reject 2, text kept with its blanks", Decision(false, "2", "  A & B "),
            Rejection("2", "            <tns:stoerungsGrund>  A &amp; B </tns:stoerungsGrund>\n") },
        { "reject 3, text, deviating", Decision(false, "3", "Signatur ungültig", true),
            Rejection(
                "3", "            <tns:stoerungsGrund>Signatur ungültig</tns:stoerungsGrund>\n")
                + Deviating },
    };
    for (const Case& C : Cases) {
        const std::string Xml = BuildResponseXml362(SampleRequest(), C.Options);
        // Only the text between the fachdaten tags is compared, so the header's creation time and
        // fresh message ID don't affect the result.
        EXPECT_EQ(Between(Xml, "    <tns:fachdaten>\n", "    </tns:fachdaten>\n"), C.Fachdaten)
            << C.Name;
        ExpectSchemaValid(Xml, C.Name);
    }
}

TEST(Writer, PartnersAndFileNumbersValidate)
{
    struct Case {
        const char* Name;
        TEEBPartner Absender, Empfaenger;
        std::string AzAbsender, AzEmpfaenger;
    };
    const Case Cases[] = {
        { "court and other, both file numbers", { epGericht, "B1400S", "" },
            { epSonstige, "RA Muster", "" }, "1 O 2/26", "E-1" },
        { "blank file numbers", { epGericht, "A1001S", "3.7" }, { epSonstige, "RA Muster", "" },
            " ", "" },
        { "pension body", { epRvTraeger, "10", "" }, { epSonstige, "Versicherte", "" }, "", "" },
        { "tax office", { epFinanzbehoerde, "2801", "" }, { epGericht, "K1101", "" }, "St 1/26",
            "" },
    };
    // Sender, recipient and both file numbers of the incoming message are replaced per case, while
    // everything else stays as in the sample request.
    for (const Case& C : Cases) {
        TEEBRequestData Data = SampleRequest();
        Data.AbsenderHin = C.Absender;
        Data.EmpfaengerHin = C.Empfaenger;
        Data.AktenzeichenAbsenderHin = C.AzAbsender;
        Data.AktenzeichenEmpfaengerHin = C.AzEmpfaenger;
        const std::string Xml = BuildResponseXml362(Data, Decision(true));
        // The incoming recipient's file number becomes our sender's aktenzeichen and is left out
        // when blank. A blank incoming sender's file number, whitespace included, is written as
        // aktenzeichen.unbekannt instead.
        EXPECT_EQ(Xml.find("<tns:aktenzeichen>") != std::string::npos, !IsBlank(C.AzEmpfaenger))
            << C.Name;
        const bool Unknown
            = Xml.find(
                  "                <tns:aktenzeichen.unbekannt>true</tns:aktenzeichen.unbekannt>\n")
            != std::string::npos;
        EXPECT_EQ(Unknown, IsBlank(C.AzAbsender)) << C.Name;
        ExpectSchemaValid(Xml, C.Name);
    }
}

TEST(Writer, PartnerLines)
{
    // Indentation passed in and repeated on every written line: 20 spaces, as inside
    // auswahl_kommunikationspartner.
    const std::string In(20, ' ');
    struct Case {
        const char* Name;
        TEEBPartner Partner;
        std::string Lines;
    };
    // A court uses the request's version unless blank, then 3.7. A police authority does the same
    // with 1.0, and a pension body always gets 2.0. A tax office keeps its version. Kept versions
    // stay verbatim apart from escaping, trailing blanks included. A sonstige partner is its
    // escaped text with no version.
    const Case Cases[] = {
        { "court, default version", { epGericht, "A1001S", "" },
            In + "<tns:gericht listVersionID=\"3.7\">\n" + In + "    <code>A1001S</code>\n" + In
                + "</tns:gericht>\n" },
        { "court, blank version", { epGericht, "X", " \t" },
            In + "<tns:gericht listVersionID=\"3.7\">\n" + In + "    <code>X</code>\n" + In
                + "</tns:gericht>\n" },
        { "court, version kept with its blank", { epGericht, "X", "3.4 " },
            In + "<tns:gericht listVersionID=\"3.4 \">\n" + In + "    <code>X</code>\n" + In
                + "</tns:gericht>\n" },
        { "court, line feed and tab of the version kept", { epGericht, "X", "3\n4\t5" },
            In + "<tns:gericht listVersionID=\"3&#10;4&#9;5\">\n" + In + "    <code>X</code>\n" + In
                + "</tns:gericht>\n" },
        { "pension body", { epRvTraeger, "10", "" },
            In + "<tns:rvTraeger listVersionID=\"2.0\">\n" + In + "    <code>10</code>\n" + In
                + "</tns:rvTraeger>\n" },
        { "pension body, the schema's fixed version whatever came in", { epRvTraeger, "10", "1.0" },
            In + "<tns:rvTraeger listVersionID=\"2.0\">\n" + In + "    <code>10</code>\n" + In
                + "</tns:rvTraeger>\n" },
        { "police authority, default version", { epPolizeibehoerde, "P123", " " },
            In + "<tns:polizeibehoerde listVersionID=\"1.0\">\n" + In + "    <code>P123</code>\n"
                + In + "</tns:polizeibehoerde>\n" },
        { "police authority, version kept", { epPolizeibehoerde, "P123", "2.1" },
            In + "<tns:polizeibehoerde listVersionID=\"2.1\">\n" + In + "    <code>P123</code>\n"
                + In + "</tns:polizeibehoerde>\n" },
        { "tax office, escaped version", { epFinanzbehoerde, "2801", "1\"1" },
            In + "<tns:finanzbehoerde listVersionID=\"1&quot;1\">\n" + In
                + "    <code>2801</code>\n" + In + "</tns:finanzbehoerde>\n" },
        { "other, version ignored", { epSonstige, "O'Neil", "9" },
            In + "<tns:sonstige>O&apos;Neil</tns:sonstige>\n" },
        { "other, empty", { epSonstige, "", "" }, In + "<tns:sonstige></tns:sonstige>\n" },
    };
    // Line feed and tab in a kept version become character references, because an XML parser
    // normalizes raw ones in attributes to spaces.
    for (const Case& C : Cases) {
        std::string Out;
        AppendPartnerXml(Out, In, C.Partner);
        EXPECT_EQ(Out, C.Lines) << C.Name;
    }
}

TEST(Writer, RefusedRejections)
{
    const std::string NotInStandard
        = "Der Ablehnungsgrund \"Sonstige\" ist im XJustiz-Standard nicht vorgesehen. "
          "Bitte wählen Sie einen der drei anderen Gründe und erläutern Sie ihn im Textfeld.";
    struct Case {
        std::string Code, Text, Message;
    };
    // Codes are compared as given, so " 4" is not 4 and its message shows the blank. Code 4 has
    // its own message asking for another reason plus an explanation, whatever the text. Characters
    // XML forbids, like U+0001 or U+FFFF, are named by code point.
    const Case Cases[] = {
        { "5", "", "Ungültiger Ablehnungscode: 5" },
        { " 4", "x", "Ungültiger Ablehnungscode:  4" },
        { "", "", "Ungültiger Ablehnungscode: " },
        // Code 4 is refused first, whatever the text.
        { "4", "", NotInStandard },
        { "4", " \t\n", NotInStandard },
        { "4", "Grund", NotInStandard },
        { "1", std::string("Steuerzeichen \x01"),
            "Ein Text enthält das Zeichen U+0001, das in XML nicht erlaubt ist. "
            "Bitte entfernen Sie es, zum Beispiel aus der Begründung." },
        { "1", "\xEF\xBF\xBF",
            "Ein Text enthält das Zeichen U+FFFF, das in XML nicht erlaubt ist. "
            "Bitte entfernen Sie es, zum Beispiel aus der Begründung." },
    };
    // Every case must throw EEEBServiceError, so a build that returns normally counts as a
    // failure.
    for (const Case& C : Cases) {
        try {
            BuildResponseXml362(SampleRequest(), Decision(false, C.Code, C.Text));
            ADD_FAILURE() << "no error for code '" << C.Code << "'";
        } catch (const EEEBServiceError& E) {
            EXPECT_EQ(E.what(), C.Message);
        }
    }
    // Tabs and line breaks are fine in a reason.
    EXPECT_NO_THROW(BuildResponseXml362(SampleRequest(), Decision(false, "1", "a\tb\r\nc")));
}

// The schema allows the reason only in DIN 91379 datatype C; anything else is refused
// before a court could refuse the answer.
TEST(Writer, ReasonCharactersTheSchemaAllows)
{
    struct Case {
        const char* Name;
        std::string Text;
        std::string Refused; // the characters as the message names them, "" when accepted
    };
    // Refused characters are listed once each, in order of first appearance, with their code
    // points. One takes singular wording (das, es) and several take plural (die, sie), joined by
    // commas and "und". Combining marks pass after listed bases such as C, L or K, but not after x
    // or alone.
    const Case Cases[] = {
        { "German letters, euro, dash", "Äußerung über 5 € – nein: Müller’s Brief",
            "das Zeichen „–“ (U+2013), das" },
        { "German letters, euro, typographic apostrophe", "Äußerung über 5 €, Müller’s Brief ẞ",
            "" },
        // As a word processor types it: every refused character once, in the order they come.
        { "typographic quotes and dashes", "Anlage „K 3“ fehlt – bitte „erneut“ übermitteln – ",
            "die Zeichen „„“ (U+201E), „““ (U+201C) und „–“ (U+2013), die" },
        { "the same character twice", "a – b – c", "das Zeichen „–“ (U+2013), das" },
        { "Greek", "Anlage \u03B2", "das Zeichen „\u03B2“ (U+03B2), das" },
        { "emoji", "gut \U0001F600", "das Zeichen „\U0001F600“ (U+1F600), das" },
        { "combining sequences the datatype lists", "C\u0300, L\u0325\u0304, K\u035Fh", "" },
        { "combining mark without a listed base", "x\u0300", "das Zeichen „\u0300“ (U+0300), das" },
        { "combining mark alone, then two refused", "\u0300C \u03B2\U0001F600",
            "die Zeichen „\u0300“ (U+0300), „\u03B2“ (U+03B2) und „\U0001F600“ (U+1F600), die" },
    };
    for (const Case& C : Cases) {
        const TEEBCreateOptions Options = Decision(false, "2", C.Text);
        if (C.Refused.empty()) {
            ExpectSchemaValid(BuildResponseXml362(SampleRequest(), Options), C.Name);
            continue;
        }
        // The plural wording is recognized by the refused text's first word.
        const bool Several = C.Refused.starts_with("die");
        EXPECT_EQ(ErrorOf([&] { BuildResponseXml362(SampleRequest(), Options); }),
            "Die Begründung enthält " + C.Refused + " der XJustiz-Standard nicht zulässt. Bitte "
                + (Several ? "ersetzen Sie sie." : "ersetzen Sie es."))
            << C.Name;
    }
    // Accepting ignores the text entirely.
    EXPECT_NO_THROW(BuildResponseXml362(SampleRequest(), Decision(true, "1", "Anlage „B“")));
}

TEST(Writer, Escaping)
{
    // All five predefined entities are replaced and existing entities are escaped again. Non-ASCII
    // letters and line feeds stay as they are, while a carriage return becomes &#13;.
    EXPECT_EQ(XmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    EXPECT_EQ(XmlEscape("&amp;"), "&amp;amp;");
    EXPECT_EQ(XmlEscape("Müller\n"), "Müller\n");
    EXPECT_EQ(XmlEscape("a\r\nb"), "a&#13;\nb");
}

// A parser turns a raw CR into a line feed; the court must read the value as it came in.
TEST(Writer, CarriageReturnsSurviveTheCourtsParser)
{
    // A CR in a copied file number and a CRLF in the reason must both come back unchanged from
    // parsing, while the written text holds no raw CR.
    TEEBRequestData Data = SampleRequest();
    Data.AktenzeichenAbsenderHin = "3 C\r123/26";
    const std::string Xml = BuildResponseXml362(Data, Decision(false, "1", "Zeile 1\r\nZeile 2"));
    EXPECT_EQ(Xml.find('\r'), std::string::npos);
    const TParsed Parsed(Xml);
    EXPECT_EQ(ChildTextByLocalName(Parsed.Root, "aktenzeichen.freitext"), "3 C\r123/26");
    EXPECT_EQ(ChildTextByLocalName(Parsed.Root, "stoerungsGrund"), "Zeile 1\r\nZeile 2");
    ExpectSchemaValid(Xml, "CR kept");
}

// Values copied from the incoming message are refused where the schema would refuse them,
// naming the value and saying why it matters.
TEST(Writer, CopiedValuesTheSchemaWouldRefuse)
{
    const std::string Rejects = " Das Gericht würde die Antwort zurückweisen.";
    struct Case {
        const char* Name;
        std::function<void(TEEBRequestData&)> Change;
        std::string Message; // "" when the answer is written
    };
    // Each copied value is checked against what the schema allows at its place. Texts and file
    // numbers are checked for characters, the request's message ID for the UUID pattern, and a
    // pension body code against its code list. Court codes and versions pass unchecked, as do
    // multi-line texts. A long ID is shown by its first 60 characters and an ellipsis.
    const Case Cases[] = {
        { "sender text with an emoji",
            [](TEEBRequestData& D) {
                D.AbsenderHin = { epSonstige, "Amt \U0001F600", "" };
            },
            "Der Absender der eingehenden Nachricht enthält das Zeichen „\U0001F600“ (U+1F600), "
            "das der XJustiz-Standard an dieser Stelle nicht zulässt."
                + Rejects },
        { "recipient text with an en dash",
            [](TEEBRequestData& D) {
                D.EmpfaengerHin = { epSonstige, "A \u2013 B", "" };
            },
            "Der Empfänger der eingehenden Nachricht enthält das Zeichen „\u2013“ (U+2013), das "
            "der "
            "XJustiz-Standard an dieser Stelle nicht zulässt."
                + Rejects },
        { "recipient text over several lines",
            [](TEEBRequestData& D) {
                D.EmpfaengerHin = { epSonstige, "A\n  B\r\n", "" };
            },
            "" },
        { "sender's file number with a typographic quote",
            [](TEEBRequestData& D) { D.AktenzeichenAbsenderHin = "„3 C 1/26"; },
            "Das Aktenzeichen des Absenders der eingehenden Nachricht enthält das Zeichen „„“ "
            "(U+201E), das der XJustiz-Standard an dieser Stelle nicht zulässt."
                + Rejects },
        { "recipient's file number with Greek",
            [](TEEBRequestData& D) { D.AktenzeichenEmpfaengerHin = "\u03A3-1"; },
            "Das Aktenzeichen des Empfängers der eingehenden Nachricht enthält das Zeichen "
            "„\u03A3“ "
            "(U+03A3), das der XJustiz-Standard an dieser Stelle nicht zulässt."
                + Rejects },
        { "message id that is no UUID",
            [](TEEBRequestData& D) {
                D.OriginalOwnMessageID = "{5558aeab-4b75-44db-80e5-7219da4751a2}";
            },
            "Die Nachrichten-ID der eingehenden Nachricht "
            "(„{5558aeab-4b75-44db-80e5-7219da4751a2}“) "
            "ist keine UUID, wie der XJustiz-Standard sie verlangt."
                + Rejects },
        { "long message id shown by its start",
            [](TEEBRequestData& D) { D.OriginalOwnMessageID = std::string(100, 'a'); },
            "Die Nachrichten-ID der eingehenden Nachricht („" + std::string(60, 'a')
                + "…“) ist keine UUID, wie der XJustiz-Standard sie verlangt." + Rejects },
        { "upper-case UUID",
            [](TEEBRequestData& D) {
                D.OriginalOwnMessageID = "5558AEAB-4B75-44DB-80E5-7219DA4751A2";
            },
            "" },
        { "the schema's pattern admits \"|\" among the digits",
            [](TEEBRequestData& D) {
                D.OriginalOwnMessageID = "5558aeab-4b75-44db-80e5-7219da4751a|";
            },
            "" },
        { "pension body code not in the list",
            [](TEEBRequestData& D) {
                D.AbsenderHin = { epRvTraeger, "99", "2.0" };
            },
            "Der Absender der eingehenden Nachricht ist ein RV-Träger mit dem Code „99“, den die "
            "XJustiz-Codeliste der Rentenversicherungsträger nicht kennt."
                + Rejects },
        { "court codes are free tokens",
            [](TEEBRequestData& D) {
                D.AbsenderHin = { epGericht, "Z9 \u03A3", "x y" };
            },
            "" },
    };
    for (const Case& C : Cases) {
        TEEBRequestData Data = SampleRequest();
        C.Change(Data);
        // Copied values are checked whatever the decision, so each case runs as an acceptance and
        // as a rejection with code 2, and both runs must give the same outcome.
        for (const bool Accepted : { true, false }) {
            try {
                const std::string Xml = BuildResponseXml362(Data, Decision(Accepted, "2"));
                // Reaching here means the answer was written, which is expected only for cases
                // without a message.
                EXPECT_EQ(C.Message, "") << C.Name;
                ExpectSchemaValid(Xml, C.Name);
            } catch (const EEEBServiceError& E) {
                EXPECT_EQ(E.what(), C.Message) << C.Name;
            }
        }
    }
}

TEST(Writer, MessageIdsAreFreshVersion4Uuids)
{
    // Lower-case version 4 form: the third group starts with 4 and the fourth with 8, 9, a or b.
    const std::regex Uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> Seen;
    for (int I = 0; I < 100; ++I) {
        const std::string Id = NeueNachrichtenID();
        EXPECT_TRUE(std::regex_match(Id, Uuid)) << Id;
        Seen.insert(Id);
    }
    // All 100 calls produced different IDs.
    EXPECT_EQ(Seen.size(), 100u);
}

TEST(Writer, DateTexts)
{
    using namespace std::chrono;
    const auto Utc
        = sys_days(year(2022) / 8 / 15) + hours(7) + minutes(30) + seconds(5) + milliseconds(42);
    // Timestamps are UTC with exactly three millisecond digits and a trailing Z. A value of 999 ms
    // is kept, not rounded into the next second.
    EXPECT_EQ(FormatIsoDateTimeUTC(Utc), "2022-08-15T07:30:05.042Z");
    EXPECT_EQ(FormatIsoDateTimeUTC(sys_days(year(1999) / 12 / 31) + hours(23) + minutes(59)
                  + seconds(59) + milliseconds(999)),
        "1999-12-31T23:59:59.999Z");
    // The hour of the day is dropped, and years below 1000 are padded to four digits, so 987 gives
    // 0987.
    EXPECT_EQ(FormatIsoDate(Day(2022, 8, 15, 23)), "2022-08-15");
    EXPECT_EQ(FormatIsoDate(Day(987, 1, 2)), "0987-01-02");

    // Default options accept, hold code 1 with an empty reason, write no deviating flag, want a
    // PDF, and set the receipt date at midnight.
    const TEEBCreateOptions Default = TEEBCreateOptions::Default();
    EXPECT_TRUE(Default.Accepted);
    EXPECT_EQ(Default.RejectionCode, "1");
    EXPECT_TRUE(Default.RejectionText.empty());
    EXPECT_FALSE(Default.DeviatingRecipient);
    EXPECT_TRUE(Default.CreatePdf);
    EXPECT_EQ(Default.ReceiptDate, floor<days>(Default.ReceiptDate)); // midnight
}

TEST(Writer, CreationTimeIsNowInUtc)
{
    using namespace std::chrono;
    // Both bounds are floored to milliseconds like the stamp, so a stamp written between the two
    // reads can't fall outside them.
    const auto Before = floor<milliseconds>(system_clock::now());
    const std::string Xml = BuildResponseXml362(SampleRequest(), Decision(true));
    const auto After = floor<milliseconds>(system_clock::now());
    const std::string Stamp
        = Between(Xml, "<tns:erstellungszeitpunkt>", "</tns:erstellungszeitpunkt>");
    // Fixed-width ISO texts sort in the same order as the times they show, so string comparison
    // checks the time order.
    EXPECT_GE(Stamp, FormatIsoDateTimeUTC(Before));
    EXPECT_LE(Stamp, FormatIsoDateTimeUTC(After));
}

} // namespace
