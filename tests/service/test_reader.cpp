/*
 * Tests LoadRequestDataFromFile from the bytes of a file to the TEEBRequestData it yields. Each
 * case writes its content into a fresh temporary directory, loads it, and compares either the
 * data's fields or the text of the exception thrown. Cases holding several faults show which check
 * wins: the path first, then emptiness, encoding and forbidden characters over the whole file,
 * then the markup limits, the XML, the flags, the XJustiz version, the header and the message id.
 * A seeded random test compares CollectReportItems, which collects in one walk, with a model that
 * searches each report element's subtree anew.
 */
#include "support.h"

#include "uEEBReader.h"
#include "uEEBService.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The expected messages must match the service's texts byte for byte, quotes and umlauts included.
const char* const NoFlag
    = "Für diese Nachricht ist kein elektronisches Empfangsbekenntnis angefordert.";
const char* const NoId = "Die ursprüngliche eigeneNachrichtenID fehlt im hinlaufenden eEB.";
const char* const XJustiz2
    = "Diese Nachricht folgt XJustiz 2.x. Zemro eEB beantwortet Nachrichten ab XJustiz 3.x; "
      "bitte fordern Sie die Nachricht beim Gericht neu an.";
const char* const NoHeader = "XJustiz-Nachrichtenkopf nicht gefunden.";

// Flag is an unprefixed yes flag. Appended to a body, it makes the message ask for an eEB, so the
// later checks are reached.
const std::string Flag = "<ruecksendungEEB.erforderlich>true</ruecksendungEEB.erforderlich>";
// In both line-end cases below, the unknown entity lies on the fourth line as XML counts lines, so
// the message also pins down how CR is counted.
const char* const UnknownEntityInLine4
    = "Die Datei ist kein wohlgeformtes XML: Die Datei verweist auf eine unbekannte Entität; "
      "bekannt sind nur &amp; &lt; &gt; &quot; und &apos; (Zeile 4, Spalte 9)";

// The message (or error text) that reading AContent from a file gives.
std::string ReadError(const std::string& AContent)
{
    // Returns "" when the load succeeds, so a case with an empty Message asserts that the file is
    // accepted. Any std::exception is caught, whatever its type.
    TTempDir Dir;
    try {
        LoadRequestDataFromFile(Dir.Write("in.xml", AContent));
        return "";
    } catch (const std::exception& E) {
        return E.what();
    }
}

// A file of white space or a lone byte-order mark is empty. Any forbidden control character is
// named with its 1-based byte number instead, so form feed is at byte 2 in " \f\n". The flag check
// asks whether any flag says yes: "first says no, a later yes" passes and then fails on the
// header. A 2.x flag or version is reported before the header. A version counts as 2.x only when
// its leading number, after blanks, is 2, so "3.2.1" and "20.0" pass. A blank id, even of a
// no-break space, is NoId.
TEST(Reader, RefusesBadInputInOrder)
{
    struct Case {
        const char* Name;
        std::string Content;
        std::string Message;
    };
    const Case Cases[] = {
        { "empty file", "", "Die XJustiz-Datei ist leer." },
        { "white space", " \r\n\t ", "Die XJustiz-Datei ist leer." },
        { "byte-order mark only", "\xEF\xBB\xBF", "Die XJustiz-Datei ist leer." },
        // Not empty: characters XML forbids are named with their place.
        { "control characters only", "\x01\x02\x03",
            "Die Datei enthält bei Byte 1 das Steuerzeichen U+0001, das in XML nicht erlaubt "
            "ist." },
        { "form feed and line feed", " \f\n",
            "Die Datei enthält bei Byte 2 das Steuerzeichen U+000C, das in XML nicht erlaubt "
            "ist." },
        // Lines as XML counts them: a lone CR (old Mac files) and CR CR LF end two lines.
        { "lines ending in CR alone", "<a>\r<b>\r\r<c>&foo;</c></b></a>", UnknownEntityInLine4 },
        { "lines ending in CR CR LF", "<a>\r\r\n<b>\r<c>&foo;</c></b></a>", UnknownEntityInLine4 },
        { "no flag at all",
            "<m><nachrichtenkopf><eigeneNachrichtenID>1</eigeneNachrichtenID></nachrichtenkopf></"
            "m>",
            NoFlag },
        { "every flag says no",
            "<m><nachrichtenkopf/><ruecksendungEEB.erforderlich>false</"
            "ruecksendungEEB.erforderlich><ruecksendung_EEB_erforderlich>false</"
            "ruecksendung_EEB_erforderlich><ruecksendungEEB.erforderlich>0</"
            "ruecksendungEEB.erforderlich></m>",
            NoFlag },
        { "first flag says no, a later one yes",
            "<m><ruecksendungEEB.erforderlich>false</ruecksendungEEB.erforderlich>" + Flag + "</m>",
            NoHeader },
        { "neither flag nor header", "<m/>", NoFlag },
        { "flag without header", "<m>" + Flag + "</m>", NoHeader },
        // XJustiz 2.x: the flag's other spelling, or the version of the header or of the
        // "grunddaten", where 2.x states it.
        { "2.x flag says yes",
            "<m><ruecksendung_EEB_erforderlich>true</ruecksendung_EEB_erforderlich></m>",
            XJustiz2 },
        { "2.x flag says yes after one that says no",
            "<m><ruecksendungEEB.erforderlich>false</ruecksendungEEB.erforderlich>"
            "<x:Ruecksendung_EEB_Erforderlich xmlns:x='u'>1</x:Ruecksendung_EEB_Erforderlich></m>",
            XJustiz2 },
        { "header says 2.4", "<m><nachrichtenkopf xjustizVersion=' 2.4'/>" + Flag + "</m>",
            XJustiz2 },
        { "grunddaten say 2.2.1", RequestXml("", "<grunddaten xjustizVersion='2.2.1'/>"),
            XJustiz2 },
        { "grunddaten say 2", RequestXml("", "<x:grunddaten xmlns:x='u' xjustizVersion='2'/>"),
            XJustiz2 },
        { "a 3.x flag says yes, a 2.x flag no",
            RequestXml("", "<ruecksendung_EEB_erforderlich>false</ruecksendung_EEB_erforderlich>"),
            "" },
        { "versions 3.2.1 and 20.0 are no 2.x",
            "<m><nachrichtenkopf xjustizVersion='3.2.1'><eigeneNachrichtenID>1</"
            "eigeneNachrichtenID></nachrichtenkopf><grunddaten xjustizVersion='20.0'/>"
                + Flag + "</m>",
            "" },
        { "no message id", "<m><nachrichtenkopf/>" + Flag + "</m>", NoId },
        { "blank message id",
            "<m><nachrichtenkopf><eigeneNachrichtenID> "
            "\xC2\xA0</eigeneNachrichtenID></nachrichtenkopf>"
                + Flag + "</m>",
            NoId },
        { "read error before missing id",
            "<m><nachrichtenkopf/><kurzrubrum>a<b/></kurzrubrum>" + Flag + "</m>",
            "Das Element \u201Ekurzrubrum\u201C enthält weitere Elemente statt eines Textes." },
        { "comment inside the message id",
            "<m><nachrichtenkopf><eigeneNachrichtenID> <!-- x --> </eigeneNachrichtenID>"
            "</nachrichtenkopf>"
                + Flag + "</m>",
            NoId },
    };
    // Each expected message, or "" for an accepted file, is compared with what ReadError returns
    // for the case's content.
    for (const Case& C : Cases)
        EXPECT_EQ(ReadError(C.Content), C.Message) << C.Name;
}

// Decoder and parser errors reach the caller with their own types. A file in UTF-16 little-endian
// with its byte-order mark is refused as an encoding error. A NUL byte after a complete document
// is an encoding error too, so nothing after it can be silently dropped.
TEST(Reader, DecoderAndParserErrorsPassThrough)
{
    TTempDir Dir;
    EXPECT_THROW(LoadRequestDataFromFile(Dir.Write("a.xml", "<m>\xFF</m>")), EEncodingError);
    EXPECT_THROW(
        LoadRequestDataFromFile(Dir.Write("b.xml", std::string("\xFF\xFE<\0m\0/\0>\0", 10))),
        EEncodingError);
    EXPECT_THROW(LoadRequestDataFromFile(Dir.Write("c.xml", "<m>" + Flag)), EXMLParseError);
    // A parser would stop at the NUL and accept the file without what follows.
    EXPECT_THROW(LoadRequestDataFromFile(
                     Dir.Write("d.xml", RequestXml() + std::string(1, '\0') + "<m>" + Flag)),
        EEncodingError);
}

// The whole file is checked before it is parsed: its encoding, then its markup, then the XML,
// wherever in the file each fault lies.
TEST(Reader, WholeFileIsCheckedBeforeTheXml)
{
    // 40000 two-byte letters, 80000 bytes behind a byte-order mark, load unchanged, so the
    // whole-file checks accept long valid values.
    std::string Long;
    for (int I = 0; I < 40000; ++I)
        Long += "\xC3\xA4";
    TTempDir Dir;
    const TEEBRequestData Data = LoadRequestDataFromFile(Dir.Write(
        "long.xml", "\xEF\xBB\xBF" + RequestXml("", "<kurzrubrum>" + Long + "</kurzrubrum>")));
    EXPECT_EQ(Data.Kurzrubrum, Long);

    struct Case {
        const char* Name;
        std::string Content, Message;
    };
    // The padding puts the second fault far behind the first, so the order of checks, not
    // position, decides the message. "<m></x>" is 7 bytes, so the 0xFF comes at 1-based byte 7 +
    // 200000 + 1 = 200008. The 101 attributes take 799 bytes: 70 for 0 to 9, 720 for 10 to 99, and
    // 9 for 100. With "<m><a" and "/>" that makes 806 bytes, so the 0xFF lies at 200807.
    const std::string Padding(200000, ' ');
    std::string Attributes;
    for (int I = 0; I < 101; ++I)
        Attributes += " a" + std::to_string(I) + "='u'";
    // A lone lead byte at the end is invalid, and the three byte-order-mark bytes count in the
    // byte number, so the 0xFF after "<m>" is byte 7.
    const Case Cases[] = {
        { "bad byte far behind an XML error", "<m></x>" + Padding + "\xFF",
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 200008." },
        { "bad byte far behind too many attributes",
            "<m><a" + Attributes + "/>" + Padding + "\xFF</m>",
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 200807." },
        { "too many attributes far behind an XML error",
            "<m></x>" + Padding + "<a" + Attributes + "/>",
            "Die Datei kann nicht verarbeitet werden: Ein Element darin trägt mehr als 100 "
            "Attribute; XJustiz-Nachrichten haben nur wenige." },
        { "letter cut off at the end", "<m>" + Padding + "\xC3",
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 200004." },
        { "byte numbers count the byte-order mark", "\xEF\xBB\xBF<m>\xFF</m>",
            "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte 7." },
        { "long blank file", Padding, "Die XJustiz-Datei ist leer." },
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ReadError(C.Content), C.Message) << C.Name;
}

// The partners' list versions are read from the header's attributes; the attributes elsewhere
// change nothing.
TEST(Reader, AttributesOfTheHeaderAreRead)
{
    // The header is found inside an unknown wrapper x, under a name whose direction word is
    // dropped. Its listVersionID keeps its leading blank. The dokument's yes flag yields the
    // single report item.
    TTempDir Dir;
    const std::string Header
        = "<absender.nachrichtenkopf><eigeneNachrichtenID>1</eigeneNachrichtenID>"
          "<auswahl_absender><gericht listVersionID=\" 3.7\"><code>B1</code>"
          "</gericht></auswahl_absender></absender.nachrichtenkopf>";
    const TEEBRequestData Data = LoadRequestDataFromFile(Dir.Write("a.xml",
        "<m a=\"1\"><x b=\"2\">" + Header + "</x><dokument c=\"3\">" + Flag + "</dokument></m>"));
    EXPECT_EQ(Data.AbsenderHin, (TEEBPartner { epGericht, "B1", " 3.7" }));
    EXPECT_EQ(Data.ReportItems.size(), 1u);
}

TEST(Reader, RefusesBadPaths)
{
    // The message quotes the path exactly as given, with its leading space. A dangling link counts
    // as not found rather than as no file, and a path of blanks alone counts as none given.
    TTempDir Dir;
    const std::string Missing = " " + Dir.Path("missing.xml");
    std::filesystem::create_symlink(Dir.Path("gone.xml"), Dir.Path("broken.xml"));
    struct Case {
        std::string Path, Message;
    };
    const Case Cases[] = {
        { "  \t", "Keine Eingabedatei übergeben." },
        { Dir.Path(""), "Die XJustiz-Datei \u201E" + Dir.Path("") + "\u201C ist keine Datei." },
        { Missing, "XJustiz-Datei nicht gefunden: " + Missing },
        { Dir.Path("broken.xml"), "XJustiz-Datei nicht gefunden: " + Dir.Path("broken.xml") },
    };
    for (const Case& C : Cases) {
        try {
            LoadRequestDataFromFile(C.Path);
            ADD_FAILURE() << C.Path;
        } catch (const EEEBServiceError& E) {
            // Only EEEBServiceError is caught. An exception of another type escapes and fails the
            // test.
            EXPECT_EQ(E.what(), C.Message);
        }
    }
}

// XML reads CR LF and a lone CR (old Mac files) as line ends: the values are those of the same
// file with LF.
TEST(Reader, ValuesAreTheSameWhateverTheLineEnds)
{
    // The value keeps its inner line breaks and its blank line. The loop below rewrites every LF
    // in the whole file, markup included, and each field read must equal the LF reading.
    const std::string Xml = RequestXml("", "<kurzrubrum>A\n./.\n\nB</kurzrubrum>");
    TTempDir Dir;
    const TEEBRequestData Lf = LoadRequestDataFromFile(Dir.Write("lf.xml", Xml));
    EXPECT_EQ(Lf.Kurzrubrum, "A\n./.\n\nB");
    for (const std::string End : { "\r", "\r\n" }) {
        SCOPED_TRACE(End == "\r" ? "CR" : "CR LF");
        std::string Other;
        for (const char C : Xml)
            Other += C == '\n' ? End : std::string(1, C);
        const TEEBRequestData Data = LoadRequestDataFromFile(Dir.Write("other.xml", Other));
        EXPECT_EQ(Data.Kurzrubrum, Lf.Kurzrubrum);
        EXPECT_EQ(Data.AbsenderHin, Lf.AbsenderHin);
        EXPECT_EQ(Data.EmpfaengerHin, Lf.EmpfaengerHin);
        EXPECT_EQ(Data.ReportItems, Lf.ReportItems);
    }
}

TEST(Reader, ByteOrderMarkIsSkipped)
{
    TTempDir Dir;
    // The three byte-order-mark bytes are dropped before parsing, and the Ä in the value stays as
    // its two UTF-8 bytes.
    const std::string Xml = RequestXml("<tns:kurzrubrum>\xC3\x84 ./. B</tns:kurzrubrum>");
    EXPECT_EQ(LoadRequestDataFromFile(Dir.Write("bom.xml", "\xEF\xBB\xBF" + Xml)).Kurzrubrum,
        "\xC3\x84 ./. B");
}

TEST(Reader, HeaderFieldsOfAnOlderMessage)
{
    TTempDir Dir;
    // File numbers are trimmed at their ends but keep inner runs, as in "Az  E". listVersionID
    // stays untrimmed as " 3.4 ". A comment or text beside the choice's element is skipped, and
    // the kurzrubrum is found inside the unknown wrapper x.
    const std::string Header = R"(
        <tns:aktenzeichen.absender> 1 O 23/24 </tns:aktenzeichen.absender>
        <tns:aktenzeichen.empfaenger>Az  E</tns:aktenzeichen.empfaenger>
        <tns:erstellungszeitpunkt>2024-03-05T10:15:00+01:00</tns:erstellungszeitpunkt>
        <tns:auswahl_absender><!-- court --><tns:absender.gericht listVersionID=" 3.4 "><code>A1001S</code></tns:absender.gericht></tns:auswahl_absender>
        <tns:auswahl_empfaenger>text<tns:empfaenger.sonstige> Kanzlei Muster </tns:empfaenger.sonstige></tns:auswahl_empfaenger>)";
    const TEEBRequestData Data = LoadRequestDataFromFile(
        Dir.Write("in.xml", RequestXml(Header, "<x><tns:kurzrubrum>A ./. B</tns:kurzrubrum></x>")));
    EXPECT_EQ(Data.OriginalOwnMessageID, "6f1c2a3e-8b4d-4c7e-9a0f-1d2e3f4a5b6c");
    EXPECT_EQ(Data.AktenzeichenAbsenderHin, "1 O 23/24");
    EXPECT_EQ(Data.AktenzeichenEmpfaengerHin, "Az  E");
    EXPECT_EQ(Data.ErstellungszeitpunktHin, "2024-03-05T10:15:00+01:00");
    EXPECT_EQ(Data.Kurzrubrum, "A ./. B");
    EXPECT_EQ(Data.AbsenderHin, (TEEBPartner { epGericht, "A1001S", " 3.4 " }));
    EXPECT_EQ(Data.EmpfaengerHin, (TEEBPartner { epSonstige, "Kanzlei Muster", "" }));
    EXPECT_TRUE(Data.ReportItems.empty());
}

TEST(Reader, Partners)
{
    // The kind comes from the choice element's local name after its direction word is dropped, in
    // any ASCII case. Any other name is epSonstige and keeps its code. The value is a direct code
    // child's trimmed text, or else the element's own text. Only an unprefixed listVersionID in
    // exactly this case is read. An empty or comment-only choice gives a default-constructed
    // TEEBPartner.
    struct Case {
        const char* Name;
        std::string Choice; // the content of auswahl_absender
        TEEBPartner Partner;
    };
    const Case Cases[] = {
        { "court with prefix",
            "<t:absender.gericht xmlns:t='u' "
            "listVersionID='3.7'><code>B1400S</code></t:absender.gericht>",
            { epGericht, "B1400S", "3.7" } },
        { "court, other word", "<empfaenger.gericht><code>X</code></empfaenger.gericht>",
            { epGericht, "X", "" } },
        { "court, capitalised", "<Gericht><CODE> Y </CODE></Gericht>", { epGericht, "Y", "" } },
        { "pension body",
            "<absender.rvTraeger listVersionID='2.0'><code>10</code></absender.rvTraeger>",
            { epRvTraeger, "10", "2.0" } },
        { "tax office", "<finanzbehoerde><code>2801</code></finanzbehoerde>",
            { epFinanzbehoerde, "2801", "" } },
        { "police authority",
            "<absender.polizeibehoerde "
            "listVersionID='1.0'><code>P1</code></absender.polizeibehoerde>",
            { epPolizeibehoerde, "P1", "1.0" } },
        { "other kind keeps its code", "<beteiligter><code>B1</code></beteiligter>",
            { epSonstige, "B1", "" } },
        { "prefixed or mis-cased version is not read",
            "<gericht xmlns:t='u' t:listVersionID='1' listversionid='2'><code>Z</code></gericht>",
            { epGericht, "Z", "" } },
        { "empty choice", "", {} },
        { "comment only", "<!-- nothing -->", {} },
        { "comment inside a name", "<sonstige>Amt <!-- x --> Nord</sonstige>",
            { epSonstige, "Amt  Nord", "" } },
        { "processing instruction inside a code", "<gericht><code>A1<?p x?>001S</code></gericht>",
            { epGericht, "A1001S", "" } },
    };
    for (const Case& C : Cases) {
        TTempDir Dir;
        const auto Data = LoadRequestDataFromFile(Dir.Write(
            "in.xml", RequestXml("<auswahl_absender>" + C.Choice + "</auswahl_absender>")));
        EXPECT_EQ(Data.AbsenderHin, C.Partner) << C.Name;
    }
    // The expected sender is the choice that RequestXml's header carries, A1001S with version 3.6;
    // the auswahl_absender placed in the body is ignored.
    TTempDir Dir;
    // A choice outside the header is not the sender: the header's is.
    EXPECT_EQ(LoadRequestDataFromFile(
                  Dir.Write("out.xml",
                      RequestXml("", "<auswahl_absender><gericht>G</gericht></auswahl_absender>")))
                  .AbsenderHin,
        (TEEBPartner { epGericht, "A1001S", "3.6" }));
    // A sonstige holding a name element has no code child and has element content, so reading its
    // text throws.
    EXPECT_THROW(
        LoadRequestDataFromFile(Dir.Write("bad.xml",
            RequestXml(
                "<auswahl_absender><sonstige><name>N</name></sonstige></auswahl_absender>"))),
        EXMLDocError);
}

// Builds a dokument whose flag sits inside its xjustiz.fachspezifischeDaten, after the given inner
// content.
std::string Doc(const std::string& AFlag, const std::string& AInner = "")
{
    return "<dokument>" + AInner + "<xjustiz.fachspezifischeDaten><ruecksendungEEB.erforderlich>"
        + AFlag + "</ruecksendungEEB.erforderlich></xjustiz.fachspezifischeDaten></dokument>";
}

std::vector<TEEBReportItem> Items(const std::string& ABody)
{
    TTempDir Dir;
    // A yes flag in the header first, so the message itself is accepted whatever the items say.
    return LoadRequestDataFromFile(Dir.Write("in.xml", RequestXml(Flag, ABody))).ReportItems;
}

TEST(Reader, ReportItemsFollowTheFirstFlagInsideEachElement)
{
    // D1 and D2 give each dokument a distinct number, so the output shows which element was taken.
    const std::string D1 = "<identifikation><nummerImUebergeordnetenContainer>1</"
                           "nummerImUebergeordnetenContainer></identifikation>";
    const std::string D2 = "<identifikation><nummerImUebergeordnetenContainer>2</"
                           "nummerImUebergeordnetenContainer></identifikation>";
    // Numbers joins type and number, so "akte1" means the akte took its number from the first
    // inner dokument.
    auto Numbers = [](const std::vector<TEEBReportItem>& AItems) {
        std::string Result;
        for (const auto& Item : AItems)
            Result += Item.Typ + Item.Nr + " ";
        return Result;
    };
    // The akte is reported when its first flag, found depth first, says yes. That flag is the
    // first dokument's here, and inside the second call it is false, so the akte drops out. The
    // element name keeps its case, as in "Akte1".
    EXPECT_EQ(Numbers(Items("<akte>" + Doc("true", D1) + Doc("false", D2) + "</akte>")),
        "akte1 dokument1 ");
    EXPECT_EQ(
        Numbers(Items("<akte>" + Doc("false", D1) + Doc("true", D2) + "</akte>")), "dokument2 ");
    EXPECT_EQ(Numbers(Items("<Akte><teilakte>" + Doc("1", D1) + "</teilakte></Akte>")),
        "Akte1 teilakte1 dokument1 ");
}

// The expected items list number, type, date of writing and display name, in that order. The
// display name is trimmed and falls back to dateiname, even one nested in datei. The type prefers
// the dokumentklasse code, then the dokumententyp text, then the element's local name without its
// prefix.
TEST(Reader, ReportItemFields)
{
    struct Case {
        const char* Name;
        std::string Element;
        TEEBReportItem Item;
    };
    const std::string FlagF = "<ruecksendungEEB.erforderlich>true</ruecksendungEEB.erforderlich>";
    const Case Cases[] = {
        { "akte without own data takes the first inner values",
            "<akte><dokument><nummerImUebergeordnetenContainer>7</"
            "nummerImUebergeordnetenContainer><datumDesSchreibens>2024-03-05</datumDesSchreibens>"
                + FlagF + "</dokument></akte>",
            { "7", "akte", "2024-03-05", "" } },
        { "display name, class code",
            "<dokument><xjustiz.fachspezifischeDaten><anzeigename> Klage "
            "</anzeigename><dateiname>k.pdf</dateiname><dokumentklasse "
            "listVersionID='1'><code>001</code></dokumentklasse>"
                + FlagF + "</xjustiz.fachspezifischeDaten></dokument>",
            { "", "001", "", "Klage" } },
        { "file name, document type text",
            "<dokument><xjustiz.fachspezifischeDaten><datei><dateiname>k.pdf</dateiname></"
            "datei><dokumententyp>Schriftsatz</dokumententyp>"
                + FlagF + "</xjustiz.fachspezifischeDaten></dokument>",
            { "", "Schriftsatz", "", "k.pdf" } },
        { "no class or type: the element name",
            "<x:Dokument xmlns:x='u'><x:xjustiz.fachspezifischeDaten>" + FlagF
                + "</x:xjustiz.fachspezifischeDaten></x:Dokument>",
            { "", "Dokument", "", "" } },
    };
    for (const Case& C : Cases) {
        const auto Got = Items(C.Element);
        ASSERT_FALSE(Got.empty()) << C.Name;
        EXPECT_EQ(Got.front(), C.Item) << C.Name;
    }
}

// The items of each report element as its own searches of its subtree give them.
std::vector<TEEBReportItem> ItemsBySearches(TXmlNode ARoot)
{
    // This model visits every element below ARoot in document order. Each akte, teilakte or
    // dokument whose first flag says yes, in any ASCII case, gets its fields from separate
    // searches of its own subtree.
    std::vector<TEEBReportItem> Items;
    std::vector<TXmlNode> Stack { ARoot };
    std::vector<TXmlNode> Order;
    while (!Stack.empty()) {
        TXmlNode Node = Stack.back();
        Stack.pop_back();
        if (Node != ARoot)
            Order.push_back(Node);
        std::vector<TXmlNode> Children;
        for (TXmlNode Child = FirstElementChild(Node); Child; Child = NextElementSibling(Child))
            Children.push_back(Child);
        // Children are pushed in reverse so that the first child is popped first, which keeps the
        // visit in document order.
        Stack.insert(Stack.end(), Children.rbegin(), Children.rend());
    }
    for (TXmlNode E : Order) {
        const std::string Name = LowerAscii(LocalNameOf(E));
        // Elements such as ordner are never items themselves, but their flags still count in an
        // ancestor's first-flag search.
        if ((Name != "akte" && Name != "teilakte" && Name != "dokument") || !IsEEBRequiredNode(E))
            continue;
        TEEBReportItem Item;
        Item.Nr = ChildTextByLocalName(E, "nummerImUebergeordnetenContainer");
        Item.DatumDesSchreibens = ChildTextByLocalName(E, "datumDesSchreibens");
        Item.Typ = LocalNameOf(E);
        if (TXmlNode F = FindDirectChildByLocalName(E, "xjustiz.fachspezifischeDaten")) {
            Item.Anzeigename = ChildTextByLocalName(F, "anzeigename");
            if (IsBlank(Item.Anzeigename))
                Item.Anzeigename = ChildTextByLocalName(F, "dateiname");
            if (const std::string Typ = CodeOrTextByLocalName(F, "dokumentklasse"); !IsBlank(Typ))
                Item.Typ = Typ;
            else if (const std::string Typ2 = CodeOrTextByLocalName(F, "dokumententyp");
                     !IsBlank(Typ2))
                Item.Typ = Typ2;
        }
        Items.push_back(Item);
    }
    return Items;
}

// Report elements nested in each other, with flags, numbers and dates at every depth and
// in every order; fields hold no report elements.
std::string RandomReportTree(std::mt19937& ARandom, int ADepth)
{
    // Pick(AOf) yields a number from 0 to AOf - 1 taken from the shared generator, so one seed
    // fixes the whole tree.
    const auto Pick = [&](int AOf) { return static_cast<int>(ARandom() % AOf); };
    static const char* const Names[] = { "akte", "teilakte", "dokument", "Dokument", "ordner" };
    const std::string Name = Names[Pick(5)];
    std::string Xml = "<" + Name + ">";
    // An element gets up to four parts. Cases 4 and 5 nest a further element, but only below depth
    // 6, so every tree is finite. Pick(3) makes a flag say yes two times in three.
    for (int Parts = Pick(5); Parts > 0; --Parts) {
        switch (Pick(6)) {
        case 0:
            Xml += std::string("<ruecksendungEEB.erforderlich>") + (Pick(3) ? "true" : "false")
                + "</ruecksendungEEB.erforderlich>";
            break;
        case 1:
            Xml += "<identifikation><nummerImUebergeordnetenContainer>" + std::to_string(Pick(100))
                + "</nummerImUebergeordnetenContainer></identifikation>";
            break;
        case 2:
            Xml += "<datumDesSchreibens>2026-01-" + std::to_string(10 + Pick(20))
                + "</datumDesSchreibens>";
            break;
        // A field may hold its own yes flag, which becomes the enclosing element's first flag when
        // no earlier flag precedes it.
        case 3:
            Xml += "<xjustiz.fachspezifischeDaten>"
                + std::string(Pick(2)
                        ? "<anzeigename>A" + std::to_string(Pick(100)) + "</anzeigename>"
                        : "<datei><dateiname>d.pdf</dateiname></datei>")
                + (Pick(2) ? "<dokumentklasse><code>K" + std::to_string(Pick(9))
                            + "</code></dokumentklasse>"
                           : "")
                + (Pick(2) ? "<ruecksendungEEB.erforderlich>true</ruecksendungEEB.erforderlich>"
                           : "")
                + "</xjustiz.fachspezifischeDaten>";
            break;
        default:
            if (ADepth < 6)
                Xml += RandomReportTree(ARandom, ADepth + 1);
        }
    }
    return Xml + "</" + Name + ">";
}

TEST(Reader, OneWalkFindsWhatEachElementsOwnSearchesFind)
{
    // The fixed seed makes the 300 documents the same on each run, so a failure reproduces, and
    // the assertion prints the failing document.
    std::mt19937 Random(8);
    for (int Round = 0; Round < 300; ++Round) {
        const std::string Xml
            = "<m>" + RandomReportTree(Random, 0) + RandomReportTree(Random, 0) + "</m>";
        const TParsed Parsed(Xml);
        std::vector<TEEBReportItem> Items;
        // CollectReportItems appends to the vector it is given, which starts empty here.
        CollectReportItems(Parsed.Root, Items);
        ASSERT_EQ(Items, ItemsBySearches(Parsed.Root)) << Xml;
    }
}

// A report element inside another's "xjustiz.fachspezifischeDaten" keeps its own name and
// class to itself.
TEST(Reader, ReportElementsInsideFieldsReadTheirOwnValues)
{
    const std::string Flag = "<ruecksendungEEB.erforderlich>true</ruecksendungEEB.erforderlich>";
    // The random trees never put report elements inside fields, so this nesting is checked here on
    // its own. The outer dokument has no name or class outside the inner element, so it falls back
    // to its element name.
    const auto Got = Items("<dokument><xjustiz.fachspezifischeDaten>" + Flag
        + "<dokument><xjustiz.fachspezifischeDaten><anzeigename>Innen</anzeigename>"
          "<dokumentklasse><code>K1</code></dokumentklasse>"
        + Flag
        + "</xjustiz.fachspezifischeDaten></dokument></xjustiz.fachspezifischeDaten></dokument>");
    ASSERT_EQ(Got.size(), 2u);
    EXPECT_EQ(Got[0], (TEEBReportItem { "", "dokument", "", "" }));
    EXPECT_EQ(Got[1], (TEEBReportItem { "", "K1", "", "Innen" }));
}

// XJustiz 3.6 moved partners and file numbers into header blocks.
TEST(Reader, CurrentHeaderBlocksAreReadWhereTheOlderFieldsAreMissing)
{
    // This file states partners and file numbers only in the 3.6 header blocks, so each value
    // below proves those blocks are read.
    const std::string File = std::string(ZEMRO_TEST_DATA_DIR) + "/request_3_6_2.xml";
    const TEEBRequestData Data = LoadRequestDataFromFile(File);
    EXPECT_EQ(Data.OriginalOwnMessageID, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(Data.AbsenderHin, (TEEBPartner { epGericht, "B1400S", "3.6" }));
    EXPECT_EQ(
        Data.EmpfaengerHin, (TEEBPartner { epSonstige, "Rechtsanwältin Erika Mustermann", "" }));
    EXPECT_EQ(Data.AktenzeichenAbsenderHin, "3 C 123/26");
    EXPECT_EQ(Data.AktenzeichenEmpfaengerHin, "MU-2026-0815");
    EXPECT_EQ(Data.Kurzrubrum, "Meier ./. Schulze");
    ASSERT_EQ(Data.ReportItems.size(), 1u);
    EXPECT_EQ(
        Data.ReportItems[0], (TEEBReportItem { "1", "Ladung", "2026-12-01", "Ladung zum Termin" }));
}

TEST(Reader, PublicSamples)
{
    // The eeb1 sample gives a single report item whose type is its class code 001.
    const std::string Eeb1 = XJustizPath("samples/xjustiz_nachricht_eeb1_v3_2.xml");
    const TEEBRequestData Data = LoadRequestDataFromFile(Eeb1);
    EXPECT_EQ(Data.OriginalOwnMessageID, "5558aeab-4b75-44db-80e5-7219da4751a2");
    EXPECT_EQ(Data.AktenzeichenAbsenderHin, "12345BG1234567 987654321");
    EXPECT_EQ(Data.AktenzeichenEmpfaengerHin, "Testaktenzeichen Empfaenger");
    EXPECT_EQ(Data.ErstellungszeitpunktHin, "2020-01-20T13:39:57.495+01:00");
    EXPECT_EQ(Data.AbsenderHin, (TEEBPartner { epGericht, "A1001S", "3.2" }));
    EXPECT_EQ(Data.EmpfaengerHin, (TEEBPartner { epSonstige, "Testempfaenger-Sonstige", "" }));
    ASSERT_EQ(Data.ReportItems.size(), 1u);
    EXPECT_EQ(Data.ReportItems[0], (TEEBReportItem { "1", "001", "", "Testdokumentname 01" }));

    // The 2.4 sample is refused with NoFlag, not XJustiz2, because the version is judged only
    // after some flag says yes.
    for (const char* Refused : { "samples/xjustiz_nachricht_kein_eeb_v3_2.xml",
             "samples/xjustiz_nachricht_kein_eeb_v2_4.xml" }) {
        try {
            LoadRequestDataFromFile(XJustizPath(Refused));
            ADD_FAILURE() << Refused;
        } catch (const EEEBServiceError& E) {
            EXPECT_STREQ(E.what(), NoFlag);
        }
    }
}

} // namespace
