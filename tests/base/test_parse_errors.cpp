// German causes for XML that cannot be read, and a parser that prints nothing.
#include "support.h"

#include "uEEBMarkupGuard.h"
#include "uEEBText.h"

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// What ACall writes to the process's stderr (file descriptor 2).
std::string StderrOf(const std::function<void()>& ACall)
{
    // Flushing before the swap sends text already buffered for stderr to the real stream instead
    // of into the capture.
    std::fflush(stderr);
    // The capture is an anonymous temporary file, which disappears once it is closed at the end.
    std::FILE* Sink = std::tmpfile();
    // Saved keeps a copy of the real descriptor 2 so it can be put back. Because dup2 redirects
    // the descriptor itself, output from C stdio and from code writing straight to descriptor 2
    // (such as libxml2) both land in the capture.
    const int Saved = ::dup(2);
    ::dup2(::fileno(Sink), 2);
    ACall();
    // The second flush moves whatever ACall left in stderr's buffer into the capture before
    // descriptor 2 is restored.
    std::fflush(stderr);
    ::dup2(Saved, 2);
    ::close(Saved);
    std::string Text;
    // Writing left the file position at the end, so reading must start again from the beginning;
    // bytes are then read one by one until EOF.
    std::rewind(Sink);
    for (int C; (C = std::fgetc(Sink)) != EOF;)
        Text += static_cast<char>(C);
    std::fclose(Sink);
    return Text;
}

// Gives the what() text of the EXMLParseError that ParseXmlText throws, or "" when the text
// parses; exceptions of any other type pass through to the caller.
std::string ParseMessage(const std::string& AXml)
{
    try {
        ParseXmlText(AXml);
    } catch (const EXMLParseError& E) {
        return E.what();
    }
    return "";
}

// Common start of the well-formedness messages; most rows append the German cause and its location
// to it.
const std::string NotWellFormed = "Die Datei ist kein wohlgeformtes XML: ";

// One row of the table: a case name for failure output, the input, the expected message and, for
// input that parses, the expected root text.
struct TMalformed {
    const char* Name;
    std::string Xml;
    std::string Message; // the whole message, or its start when it ends in "…"; "" when it parses
    std::string Text = {}; // the root element's text, when it parses
};

// Each row is parsed by the first test and again, with stderr captured, by NothingIsPrinted. Rows
// ending in "…" pin only the message start, so a column or trailing text need not be fixed. The
// size rows use 50,001 or 10,000,001 repeated characters, exactly one past each limit.
const TMalformed Malformed[] = {
    // Well-formed: comments and processing instructions are no part of a value.
    { "comment inside a value", "<t:sonstige xmlns:t='u'>Amt <!-- x --> Nord</t:sonstige>", "",
        "Amt  Nord" },
    { "processing instruction inside a value", "<a> Amt<?p x?> Nord </a>", "", "Amt Nord" },
    { "processing instruction without a target", "<a><? ?></a>",
        NotWellFormed + "Eine Verarbeitungsanweisung „<?…?>“ hat keinen Namen (Zeile 1, Spalte …" },
    { "text only", "hallo",
        NotWellFormed
            + "Es wurde ein Start-Tag erwartet, aber kein „<“ gefunden (Zeile 1, Spalte 1)" },
    { "declaration only", "<?xml version='1.0'?>",
        NotWellFormed + "Es wurde ein Start-Tag erwartet, aber kein „<“ gefunden (Zeile 1, …" },
    { "second root", "<a/>\n<b/>",
        NotWellFormed
            + "Nach dem Ende des Wurzelelements folgt weiterer Inhalt (Zeile 2, Spalte 1)" },
    { "mismatched end tag", "<a>\n<b></a>",
        NotWellFormed
            + "Start-Tag und End-Tag eines Elements passen nicht zusammen (Zeile 2, Spalte 8)" },
    { "premature end", "<a><b>x</b>",
        NotWellFormed + "Die Datei endet, bevor alle Elemente geschlossen sind (Zeile 1, …" },
    { "start tag not closed", "<a b='1'",
        NotWellFormed + "Ein Tag oder die XML-Deklaration ist fehlerhaft aufgebaut (Zeile 1, …" },
    { "end tag not closed", "<a></a", NotWellFormed + "Ein Tag wird nicht mit „>“ geschlossen (…" },
    { "control character", "<a>\x01</a>",
        NotWellFormed + "Die Datei enthält ein Zeichen, das in XML nicht erlaubt ist (…" },
    { "character reference to NUL", "<a>&#0;</a>",
        NotWellFormed + "Die Datei enthält ein Zeichen, das in XML nicht erlaubt ist (…" },
    { "undefined entity", "<a>&nbsp;</a>",
        NotWellFormed + "Die Datei verweist auf eine unbekannte Entität; bekannt sind nur …" },
    { "lone ampersand", "<a>A & B</a>",
        NotWellFormed + "Hier fehlt ein gültiger Name, zum Beispiel nach „<“ oder „&“ (…" },
    { "unquoted attribute", "<a b=1/>",
        NotWellFormed + "Ein Attributwert steht nicht in Anführungszeichen (…" },
    { "attribute without value", "<a b/>", NotWellFormed + "Ein Attribut hat keinen Wert (…" },
    { "attribute twice", "<a b='1' b='2'/>",
        NotWellFormed + "Ein Element trägt dasselbe Attribut zweimal (…" },
    { "< in attribute", "<a b='x<y'/>", NotWellFormed + "Ein Attributwert enthält ein „<“ (…" },
    { "late declaration", "\n<?xml version='1.0'?><a/>",
        NotWellFormed
            + "Der Name „xml“ ist der XML-Deklaration am Anfang der Datei vorbehalten (Zeile 2, "
              "…" },
    { "double hyphen in comment", "<a><!-- a -- b --></a>",
        NotWellFormed + "Ein Kommentar enthält „--“ (…" },
    { "CDATA not closed", "<a><![CDATA[x</a>",
        NotWellFormed + "Ein CDATA-Abschnitt wird nicht abgeschlossen (…" },
    { "]]> in text", "<a>]]></a>",
        NotWellFormed + "Der Text enthält „]]>“ außerhalb eines CDATA-Abschnitts (…" },
    { "name over 50,000 characters", "<" + std::string(50001, 'a') + "/>",
        "Die Datei kann nicht verarbeitet werden: Ein Name darin ist länger als 50.000 Zeichen "
        "(…" },
    { "text over 10 MB", "<a>" + std::string(10'000'001, 'x') + "</a>",
        "Die Datei kann nicht verarbeitet werden: Ein Text oder Wert darin ist länger als 10 MB "
        "(Zeile 1, …" },
    { "attribute over 10 MB", "<a b='" + std::string(10'000'001, 'x') + "'/>",
        "Die Datei kann nicht verarbeitet werden: Ein Text oder Wert darin ist länger als 10 MB "
        "(…" },
    { "comment over 10 MB", "<a><!--" + std::string(10'000'001, 'x') + "--></a>",
        "Die Datei kann nicht verarbeitet werden: Ein Kommentar darin ist länger als 10 MB (…" },
    { "processing instruction over 10 MB", "<a><?p " + std::string(10'000'001, 'x') + "?></a>",
        "Die Datei kann nicht verarbeitet werden: Eine Verarbeitungsanweisung darin ist länger als "
        "10 MB (…" },
    { "document type declaration", "<!DOCTYPE a [<!ENTITY e 'x'>]><a b='&e;'/>",
        "Die Datei enthält eine Dokumenttypdeklaration (<!DOCTYPE …>). XJustiz-Dateien haben "
        "keine; sie wird nicht verarbeitet." },
    { "external document type", "<?xml version='1.0'?>\n<!DOCTYPE a SYSTEM 'a.dtd'><a/>",
        "Die Datei enthält eine Dokumenttypdeklaration (<!DOCTYPE …>). XJustiz-Dateien haben "
        "keine; sie wird nicht verarbeitet." },
};

TEST(ParseErrors, GermanCauseWithLineAndColumn)
{
    for (const TMalformed& C : Malformed) {
        // "…" is three bytes in UTF-8, so cutting three bytes off Message leaves the prefix Got
        // must start with; for example "(Zeile 1, …" checks up to "(Zeile 1, ". Without the
        // ellipsis the whole message must match.
        const std::string Got = ParseMessage(C.Xml);
        if (C.Message.empty()) {
            EXPECT_EQ(Got, "") << C.Name;
            // The second parse runs only after the first one succeeded, so a row that wrongly
            // fails gives one failed expectation instead of an exception escaping the test.
            if (Got.empty()) {
                EXPECT_EQ(ElementText(ParseXmlText(C.Xml).DocumentElement()), C.Text) << C.Name;
            }
        } else if (C.Message.ends_with("…"))
            EXPECT_TRUE(Got.starts_with(C.Message.substr(0, C.Message.size() - 3)))
                << C.Name << ": " << Got;
        else
            EXPECT_EQ(Got, C.Message) << C.Name;
    }
}

// Markup whose cost in libxml2 grows with the square of its count is refused beyond what
// XJustiz messages carry; the same characters in values, comments and CDATA count for nothing.
TEST(ParseErrors, MarkupThatWouldTakeMinutesIsRefused)
{
    // Builds ACount attributes named AName plus their index, for example Attributes(2, "b") gives
    // " b0='u' b1='u'". With "xmlns:p" the same call yields distinct namespace declarations
    // xmlns:p0, xmlns:p1 and so on.
    const auto Attributes = [](int ACount, const std::string& AName) {
        std::string Text;
        for (int I = 0; I < ACount; ++I)
            Text += " " + AName + std::to_string(I) + "='u'";
        return Text;
    };
    const std::string TooManyAttributes
        = "Die Datei kann nicht verarbeitet werden: Ein Element darin trägt mehr als 100 "
          "Attribute; XJustiz-Nachrichten haben nur wenige.";
    const std::string TooManyNamespaces
        = "Die Datei kann nicht verarbeitet werden: Darin gelten mehr als 100 "
          "Namensraum-Deklarationen zugleich; XJustiz-Nachrichten haben nur wenige.";
    // 150 equals signs placed only where they are not markup: values, a comment, CDATA and a
    // processing instruction. The row using them must parse.
    const std::string Equals(150, '=');
    struct Case {
        const char* Name;
        std::string Xml, Message;
    };
    // 101 is one past the limit and 100 is exactly on it. Declarations on one element count as
    // attributes, so 101 of them give TooManyAttributes. Declarations in scope add up across
    // ancestors: 60 plus 41 is 101. The blanks row reaches 60 + 1 + 40 = 101 only if xmlns:q with
    // blanks and a line feed around "=" still counts. Siblings each see just 60.
    const Case Cases[] = {
        { "101 attributes", "<a" + Attributes(101, "b") + "/>", TooManyAttributes },
        { "101 declarations on one element", "<a" + Attributes(101, "xmlns:p") + "/>",
            TooManyAttributes },
        { "declarations of ancestors add up",
            "<a" + Attributes(60, "xmlns:p") + "><b" + Attributes(41, "xmlns:q") + "/></a>",
            TooManyNamespaces },
        { "blanks around = do not hide a declaration",
            "<a" + Attributes(60, "xmlns:p") + "><b xmlns:q  \n =  'u'" + Attributes(40, "xmlns:r")
                + "/></a>",
            TooManyNamespaces },
        { "100 attributes", "<a" + Attributes(100, "b") + "/>", "" },
        { "declarations of siblings do not add up",
            "<a><b" + Attributes(60, "xmlns:p") + "/><c" + Attributes(60, "xmlns:p") + "></c></a>",
            "" },
        { "= in a value, a comment, CDATA and a processing instruction",
            "<a b='" + Equals + "' c=\"" + Equals + "\"><!-- " + Equals + " --><![CDATA[<x "
                + Equals + ">]]><?p " + Equals + "?></a>",
            "" },
    };
    // The watch alone, and the parse, which runs it first.
    const auto Watched = [](const std::string& AXml) {
        // Runs CheckMarkup alone and returns its message, or "" when it raises nothing.
        try {
            CheckMarkup(AXml);
        } catch (const EXMLParseError& E) {
            return std::string(E.what());
        }
        return std::string();
    };
    // Each row is checked twice, once through the watch alone and once through the full parse, and
    // both must give the same message.
    for (const Case& C : Cases) {
        EXPECT_EQ(Watched(C.Xml), C.Message) << C.Name;
        EXPECT_EQ(ParseMessage(C.Xml), C.Message) << C.Name;
    }
}

// Every error code of libxml2's parser and of its encoding conversion, as its header lists
// them, gets a German cause; libxml2's English words are not shown with it.
TEST(ParseErrors, EveryCodeOfTheParserHasAGermanCause)
{
    // Each loop takes every integer between its two bounds, inclusive, so every code listed in
    // those header ranges is covered, plus the encoder code added below.
    std::vector<int> Codes;
    for (int Code = XML_ERR_INTERNAL_ERROR; Code <= XML_ERR_USER_STOP; ++Code)
        Codes.push_back(Code);
    for (int Code = XML_I18N_NO_NAME; Code <= XML_I18N_NO_OUTPUT; ++Code)
        Codes.push_back(Code);
    Codes.push_back(XML_IO_ENCODER);
    // A marker standing for libxml2's own wording; the checks below demand that it never shows up
    // in the German text.
    const std::string English = "parser error words";
    for (const int Code : Codes) {
        // 3 and 7 are passed as line and column, which must appear at the end as "(Zeile 3, Spalte
        // 7)".
        const std::string Got = ParseErrorMessage(Code, English, 3, 7);
        EXPECT_TRUE(Got.starts_with(NotWellFormed)
            || Got.starts_with("Die Datei kann nicht verarbeitet werden: "))
            << Code << ": " << Got;
        EXPECT_TRUE(Got.ends_with(" (Zeile 3, Spalte 7)")) << Code << ": " << Got;
        EXPECT_EQ(Got.find(English), std::string::npos) << Code << ": " << Got;
    }
    // A code a later libxml2 may add keeps libxml2's words after a German sentence.
    EXPECT_EQ(ParseErrorMessage(9999, "new error\n", 1, 6),
        "Die Datei ist kein wohlgeformtes XML (Zeile 1, Spalte 6) (new error)");
}

// Captures stderr while every table row, an undeclared prefix and a file with a byte its declared
// code page lacks are parsed. Anything libxml2 printed on its own would make Printed non-empty.
TEST(ParseErrors, NothingIsPrinted)
{
    TTempDir Dir;
    // A list in a declared code page with a byte that code page lacks: libxml2's converter
    // reports that on its own channel.
    const std::string CodePage
        = Dir.Write("liste.xml", "<?xml version='1.0' encoding='Shift_JIS'?><a>\x81\x20</a>");
    const std::string Printed = StderrOf([&] {
        for (const TMalformed& C : Malformed)
            ParseMessage(C.Xml);
        ParseMessage("<x:a/>"); // an undeclared prefix is read as written
        EXPECT_THROW(ParseXmlFile(CodePage), EXMLParseError);
    });
    EXPECT_EQ(Printed, "");
}

TEST(ParseErrors, ConversionErrorOfADeclaredEncodingIsNamed)
{
    TTempDir Dir;
    // Parsing must throw; getting past the call to FAIL means it returned normally.
    try {
        ParseXmlFile(
            Dir.Write("liste.xml", "<?xml version='1.0' encoding='Shift_JIS'?><a>\x81\x20</a>"));
        FAIL() << "no error";
    } catch (const EXMLParseError& E) {
        // Only the start of the message is fixed, so whatever follows the cause, such as its
        // location, is left open.
        EXPECT_TRUE(std::string(E.what()).starts_with(NotWellFormed
            + "Die Datei enthält Bytes, die in der Zeichenkodierung ihrer XML-Deklaration "
              "ungültig sind"))
            << E.what();
    }
}

} // namespace
