// Court code list lookup, partner texts and where the program finds its resources.
#include "pdf_support.h"

#include "uEEBCodeList.h"
#include "uEEBPdfBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Namespace of the genericode lists. List puts its root in it, and several cases build such a root
// by hand to see how a SimpleCodeList in the same namespace, a foreign one or none is treated.
const char* const Genericode = "http://docs.oasis-open.org/codelist/ns/genericode/1.0/";

// A list in the usual genericode form around ARows.
std::string List(const std::string& ARows)
{
    // The XML declaration and a CodeList root bound to the gc prefix. The SimpleCodeList that List
    // adds below it has neither a prefix nor a default namespace, and the usual cases show that
    // this form is read.
    const std::string Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<gc:CodeList xmlns:gc=\""
        + std::string(Genericode) + "\">\n";
    // Only a "code" column is declared. Row also writes a "wert" column, and the cases find names
    // there all the same, so the lookup does not need a column to be declared.
    const std::string Parts
        = "  <Identification><ShortName>gds.gerichte</ShortName></Identification>\n"
          "  <ColumnSet><Column Id=\"code\"/></ColumnSet>\n";
    return Head + Parts + "  <SimpleCodeList>\n" + ARows + "  </SimpleCodeList>\n</gc:CodeList>\n";
}

// AText goes in unescaped, so cases can put markup, CDATA sections or entity references straight
// into a SimpleValue; ordinary names must therefore hold no "<" or "&".
std::string Value(const std::string& AColumn, const std::string& AText)
{
    return "<Value ColumnRef=\"" + AColumn + "\"><SimpleValue>" + AText + "</SimpleValue></Value>";
}

// The code column comes first and the name sits in the "wert" column; a lookup compares the code
// and returns that row's name.
std::string Row(const std::string& ACode, const std::string& AName)
{
    return "    <Row>" + Value("code", ACode) + Value("wert", AName) + "</Row>\n";
}

// Two rows, so a lookup of A1001S must pass over one complete row before it matches.
const std::string Usual = Row("A1000", "Bundesgerichtshof") + Row("A1001S", "Amtsgericht Eins");

// Found compares the returned name, where "" means that no row matched. DocError expects an
// EXMLDocError whose message is exactly Expected. ParseError expects an EXMLParseError whose
// message begins with the prefix naming the file and then continues with Expected.
enum class TOutcome { Found, DocError, ParseError };

// Name becomes the gtest name, so it must stay letters and digits; Xml is written to a file and
// Code is looked up in it.
struct TListCase {
    const char* Name;
    std::string Xml;
    std::string Code;
    std::string Expected; // the name, or the error message for DocError
    TOutcome Outcome = TOutcome::Found;
};

const TListCase ListCases[] = {
    { "UsualForm", List(Usual), "A1001S", "Amtsgericht Eins" },
    { "CodeComparedIgnoringAsciiCase", List(Usual), "a1001s", "Amtsgericht Eins" },
    { "OtherCaseDifferencesDoNotMatch", List(Row("Ä1", "Umlaut")), "ä1", "" },
    { "UnknownCode", List(Usual), "A1002", "" },
    { "SoughtCodeIsNotTrimmed", List(Usual), " A1001S", "" },
    { "ListedCodeAndNameAreTrimmed",
        List(Row("\n   A1001S \t\n", " \xC2\xA0 Amtsgericht  Eins\n ")), "A1001S",
        "Amtsgericht  Eins" },
    { "CdataName", List(Row("A1", "<![CDATA[ Gericht & Co ]]>")), "A1", "Gericht & Co" },
    { "ColumnIdsIgnoreCase",
        List("<Row>" + Value("CODE", "A1") + Value("Wert", "Gericht") + "</Row>"), "a1",
        "Gericht" },
    { "MiscasedColumnRefAttributeIsNotFound",
        List("<Row><Value columnref=\"code\"><SimpleValue>A1</SimpleValue></Value>"
            + Value("wert", "Gericht") + "</Row>"),
        "A1", "" },
    { "PrefixedColumnRefAttributeIsNotFound",
        List("<Row xmlns:x=\"urn:x\"><Value "
             "x:ColumnRef=\"code\"><SimpleValue>A1</SimpleValue></Value>"
            + Value("wert", "Gericht") + "</Row>"),
        "A1", "" },
    { "RowAndValueMatchByLocalNameInAnyCase",
        List("<gc:ROW><gc:value ColumnRef=\"code\"><SimpleValue>A1</SimpleValue></gc:value>"
             "<VALUE ColumnRef=\"wert\"><SimpleValue>Gericht</SimpleValue></VALUE></gc:ROW>"),
        "A1", "Gericht" },
    { "MiscasedSimpleValueIsNotFound",
        List("<Row><Value ColumnRef=\"code\"><simpleValue>A1</simpleValue></Value>"
            + Value("wert", "Gericht") + "</Row>"),
        "A1", "" },
    { "MiscasedSimpleCodeListIsNotFound",
        std::string("<gc:CodeList xmlns:gc=\"") + Genericode + "\"><simplecodelist>" + Usual
            + "</simplecodelist></gc:CodeList>",
        "A1001S", "" },
    { "PrefixedSimpleCodeListInTheListsNamespace",
        std::string("<gc:CodeList xmlns:gc=\"") + Genericode + "\"><gc:SimpleCodeList>" + Usual
            + "</gc:SimpleCodeList></gc:CodeList>",
        "A1001S", "Amtsgericht Eins" },
    { "SimpleCodeListInAForeignNamespaceIsPassedOver",
        std::string("<gc:CodeList xmlns:gc=\"") + Genericode
            + "\"><o:SimpleCodeList xmlns:o=\"urn:other\">" + Row("A1001S", "Fremd")
            + "</o:SimpleCodeList><SimpleCodeList>" + Usual + "</SimpleCodeList></gc:CodeList>",
        "A1001S", "Amtsgericht Eins" },
    { "NamespacesCompareIgnoringCase",
        "<CodeList xmlns=\"urn:GC\"><SimpleCodeList xmlns=\"urn:gc\">" + Usual
            + "</SimpleCodeList></CodeList>",
        "A1001S", "Amtsgericht Eins" },
    { "RootWithoutNamespaceAcceptsAny",
        "<CodeList><SimpleCodeList xmlns=\"urn:any\">" + Usual + "</SimpleCodeList></CodeList>",
        "A1001S", "Amtsgericht Eins" },
    { "LastCodeAndNameOfARowCount",
        List("<Row>" + Value("code", "X1") + Value("wert", "Erster") + Value("code", "A1")
            + Value("wert", "Zweiter") + "</Row>"),
        "A1", "Zweiter" },
    { "EarlierCodeOfARowIsReplaced",
        List("<Row>" + Value("code", "X1") + Value("wert", "Erster") + Value("code", "A1")
            + "</Row>"),
        "X1", "" },
    { "FirstRowWithTheCodeWinsEvenWithoutName",
        List("<Row>" + Value("code", "A1") + "</Row>" + Row("A1", "Später")), "A1", "" },
    { "ColumnValuesWithoutSimpleValueAndRowsWithoutCodeAreSkipped",
        List("<Row>" + Value("wert", "Ohne Code") + "</Row><Row><Value ColumnRef=\"code\"/>"
            + Value("code", "A1") + "<Value ColumnRef=\"code\"><Other>B2</Other></Value>"
            + Value("wert", "Gericht") + "</Row>"),
        "A1", "Gericht" },
    { "OtherNodesBetweenRowsAreSkipped",
        List("<!-- Kommentar --><Anmerkung>A1</Anmerkung><?pi A1?>" + Row("A1", "Gericht")), "A1",
        "Gericht" },
    { "NoSimpleCodeList",
        std::string("<gc:CodeList xmlns:gc=\"") + Genericode + "\"><Rows>" + Usual
            + "</Rows></gc:CodeList>",
        "A1001S", "" },
    { "MixedContentInAColumnThatIsNotRead",
        List("<Row>" + Value("code", "A1") + Value("bemerkung", "x<b>y</b>")
            + Value("wert", "Gericht") + "</Row>"),
        "A1", "Gericht" },
    { "MixedContentAfterTheMatchingRow", List(Usual + Row("B1", "x<b>y</b>z")), "A1001S",
        "Amtsgericht Eins" },
    { "MixedContentInANameBeforeTheMatch", List(Row("B1", "x<b>y</b>z") + Usual), "A1001S",
        "Das Element \u201ESimpleValue\u201C enthält weitere Elemente statt eines Textes.",
        TOutcome::DocError },
    { "CommentsAreNoPartOfACodeOrName",
        std::string("<gc:CodeList xmlns:gc=\"") + Genericode
            + "\"><SimpleCodeList><Row><Value ColumnRef=\"code\"><gc:SimpleValue><!-- B1 "
              "-->A<!-- x -->1</gc:SimpleValue></Value><Value ColumnRef=\"wert\"><gc:SimpleValue>"
              "Amts<?p?>gericht <!-- x -->Eins</gc:SimpleValue></Value></Row></SimpleCodeList>"
              "</gc:CodeList>",
        "A1", "Amtsgericht Eins" },
    { "ElementsInACode",
        std::string("<gc:CodeList xmlns:gc=\"") + Genericode
            + "\"><SimpleCodeList><Row><Value ColumnRef=\"code\"><gc:SimpleValue><b>A1</b>"
              "</gc:SimpleValue></Value></Row></SimpleCodeList></gc:CodeList>",
        "A1", "Das Element \u201Egc:SimpleValue\u201C enthält weitere Elemente statt eines Textes.",
        TOutcome::DocError },
    { "MalformedList", List(Usual).substr(0, 300), "A1001S",
        "Die Datei ist kein wohlgeformtes XML: Die Datei endet, bevor alle Elemente geschlossen "
        "sind (Zeile 6, Spalte ",
        TOutcome::ParseError },
    { "EmptyFile", "", "A1001S",
        "Die Datei ist kein wohlgeformtes XML: Es wurde ein Start-Tag erwartet, aber kein „<“ "
        "gefunden",
        TOutcome::ParseError },
    { "DocumentTypeDeclaration",
        "<!DOCTYPE gc:CodeList [<!ENTITY g 'Gericht'>]>" + List(Row("A1", "&g;")), "A1",
        "Die Datei enthält eine Dokumenttypdeklaration", TOutcome::ParseError },
    { "BlankCodeDoesNotOpenTheFile", "<kaputt", " \t", "" },
};

// Parametrised over ListCases; each case writes its own file.
class CodeList : public testing::TestWithParam<TListCase> { };

TEST_P(CodeList, FindsTheNameOfTheFirstMatchingRow)
{
    const TListCase& Case = GetParam();
    const TTempDir Dir;
    // The file bears the published list's name; FindCodeListValue takes the path and opens the
    // file itself.
    const std::string File = Dir.Write("GDS.Gerichte.xml", Case.Xml);
    switch (Case.Outcome) {
    // "" is expected both for codes without a row and for a matching row without a name, so the
    // two look alike.
    case TOutcome::Found: EXPECT_EQ(FindCodeListValue(File, Case.Code), Case.Expected); break;
    case TOutcome::DocError:
        try {
            FindCodeListValue(File, Case.Code);
            // Only the expected error type is caught. Any other exception leaves the test body and
            // fails it, and no exception at all is reported here.
            ADD_FAILURE() << "no error";
        } catch (const EXMLDocError& E) {
            EXPECT_EQ(std::string(E.what()), Case.Expected);
        }
        break;
    case TOutcome::ParseError:
        // The cause alone would not say which file is meant.
        try {
            FindCodeListValue(File, Case.Code);
            ADD_FAILURE() << "no error";
        } catch (const EXMLParseError& E) {
            // The message names the file by its full path in „“ quotes before the cause.
            // starts_with lets the cause continue, as MalformedList's does after "Spalte ".
            EXPECT_TRUE(std::string(E.what()).starts_with("Die Gerichtsliste \u201E" + File
                + "\u201C kann nicht gelesen werden: " + Case.Expected))
                << E.what();
        }
        break;
    }
}

// Test names come from each case's Name; gtest needs them to be unique.
INSTANTIATE_TEST_SUITE_P(Genericode, CodeList, testing::ValuesIn(ListCases),
    [](const testing::TestParamInfo<TListCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(CodeList, MissingOrBlankFileGivesNothing)
{
    const TTempDir Dir;
    // Writing liste/x creates the folder liste, so the last path names a directory. None of the
    // four paths raises an error; each gives "".
    Dir.Write("liste/x", "");
    for (const std::string& File :
        { std::string(), std::string("  "), Dir.Path("fehlt.xml"), Dir.Path("liste") })
        EXPECT_EQ(FindCodeListValue(File, "A1001S"), "") << File;
}

TEST(CodeList, PublishedListNamesItsCourts)
{
    // The published list, as the program ships it.
    const std::string File
        = std::string(ZEMRO_TEST_RESOURCES) + "/codelisten_typ3/GDS.Gerichte.xml";
    // An exact code from the list shipped under ZEMRO_TEST_RESOURCES.
    EXPECT_EQ(FindCodeListValue(File, "B1400S"), "Staatsanwaltschaft beim Landgericht Karlsruhe");
    // A lower-case code still finds its row, and the name comes back with its inner blanks and
    // slashes.
    EXPECT_EQ(FindCodeListValue(File, "z7350"),
        "Der Generalbundesanwalt beim Bundesgerichtshof Ref. IV 3 AZ. IV 29 H 2/90");
    EXPECT_EQ(FindCodeListValue(File, "NICHTDA"), "");
}

// Both partners are named with one reading of the list, with the names and errors that a
// lookup of each, one after the other, gives.
TEST(CodeList, OneReadingGivesWhatOneLookupAfterTheOtherGives)
{
    // A row whose name holds an element. A lookup that reaches it throws, as in ElementsInACode,
    // while a lookup that stops before it does not.
    const std::string Bad = "    <Row>" + Value("code", "X1") + Value("wert", "a<b/>") + "</Row>\n";
    struct Case {
        const char* Name;
        std::string List, First, Second;
    };
    // Example, "bad row before the second match": the first lookup stops at the first A1000 row,
    // and the second reaches Bad before A1001S and throws. The single reading must then throw the
    // same error instead of naming either court.
    const Case Cases[] = {
        { "both found, the second first in the list", List(Usual), "A1001S", "a1000" },
        { "one blank code", List(Usual), "", "A1001S" },
        { "one code not listed", List(Usual), "Z9", "A1001S" },
        { "same code twice", List(Usual), "A1001S", "A1001S" },
        { "bad row after both matches", List(Usual + Bad), "A1000", "A1001S" },
        { "bad row before the second match", List(Row("A1000", "BGH") + Bad + Usual), "A1000",
            "A1001S" },
        { "bad row before the first match", List(Bad + Usual), "A1001S", "A1000" },
        { "malformed list", "<gc:CodeList", "A1001S", "A1000" },
    };
    const TTempDir Dir;
    for (const Case& C : Cases) {
        const std::string File = Dir.Write("liste.xml", C.List);
        // Turns any std::exception into "error: " plus its message, so a pair of names and an
        // error compare as plain strings.
        const auto Outcome = [&](auto ALookup) {
            try {
                return ALookup();
            } catch (const std::exception& E) {
                return std::string("error: ") + E.what();
            }
        };
        const std::string Together = Outcome([&] {
            // Names come back in the order of the codes asked for, not of the rows, as the first
            // case checks by asking for A1001S before a1000.
            const std::vector<std::string> Names = FindCodeListValues(File, { C.First, C.Second });
            return Names[0] + " | " + Names[1];
        });
        const std::string OneByOne = Outcome([&] {
            const std::string First = FindCodeListValue(File, C.First);
            return First + " | " + FindCodeListValue(File, C.Second);
        });
        EXPECT_EQ(Together, OneByOne) << C.Name;
    }
}

// Court names come from the installed list, not from the lists above. A found court shows "name
// (code)" with the code as given, and an unknown or untrimmed code shows "Gerichtscode: " plus the
// raw code. Other kinds put a label before the value, epSonstige shows the value unchanged, and
// the third field never alters the text.
TEST(PartnerToText, ByKind)
{
    const std::pair<TEEBPartner, const char*> Cases[] = {
        { { epGericht, "A1001S", "3.6" },
            "Der Generalbundesanwalt beim Bundesgerichtshof 5. Strafsenat (A1001S)" },
        { { epGericht, "f1000", "" }, "Kammergericht Berlin (f1000)" },
        { { epGericht, "X9999", "" }, "Gerichtscode: X9999" },
        { { epGericht, " F1000", "" }, "Gerichtscode:  F1000" },
        { { epGericht, "", "" }, "Gerichtscode: " },
        { { epRvTraeger, "13", "2.0" }, "RV-Träger: 13" },
        { { epFinanzbehoerde, "2801", "" }, "Finanzbehörde: 2801" },
        { { epPolizeibehoerde, "P123", "1.0" }, "Polizeibehörde: P123" },
        { { epSonstige, " Kanzlei Meier ", "" }, " Kanzlei Meier " },
        { { epSonstige, "", "" }, "" },
    };
    for (const auto& [Partner, Text] : Cases)
        EXPECT_EQ(PartnerToText(Partner), Text) << Partner.Value;
}

// Runs ACommand, expects exit status 0 and returns its output split at newlines, without the
// newline characters.
std::vector<std::string> OutputLines(const std::string& ACommand)
{
    int Status = 0;
    const std::string Output = RunCommand(ACommand, Status);
    EXPECT_EQ(Status, 0) << Output;
    std::vector<std::string> Lines;
    std::istringstream In(Output);
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    return Lines;
}

// Started through PATH the program gets a bare name as its first argument; the resource
// folder must still be the one beside its real folder.
TEST(AppResourcePath, FollowsTheRunningProgramNotItsName)
{
    const std::filesystem::path Probe = ZEMRO_RESOURCE_PROBE;
    const TTempDir Dir;
    // The shell moves into an empty folder and finds the probe only through PATH, so argv[0] holds
    // just its file name and cannot lead to the resource folder.
    const std::vector<std::string> Lines = OutputLines("cd " + ShellQuote(Dir.Path(""))
        + " && PATH=" + ShellQuote(Probe.parent_path().string()) + " " + Probe.filename().string()
        + " A1000 X9999");
    // The first line is the resource path, followed by a court named from the installed list and
    // one that falls back to its code.
    const std::vector<std::string> Expected
        = { ZEMRO_TEST_RESOURCES, "Bundesgerichtshof Karlsruhe (A1000)", "Gerichtscode: X9999" };
    EXPECT_EQ(Lines, Expected);
    // The test program itself must resolve the same folder.
    EXPECT_EQ(GetAppResourcePath(), ZEMRO_TEST_RESOURCES);
}

TEST(AppResourcePath, ProgramWithoutResourcesNamesCourtsByCode)
{
    const TTempDir Dir;
    // A copy inside a Contents/MacOS folder looks for its resources in the sibling
    // Contents/Resources, which does not exist yet.
    const std::string Copy = Dir.Path("Contents/MacOS/probe");
    std::filesystem::create_directories(Dir.Path("Contents/MacOS"));
    std::filesystem::copy_file(ZEMRO_RESOURCE_PROBE, Copy);
    const std::string Resources = Dir.Path("Contents/Resources");
    // Without a list, the resource path is still printed and the court is named by its code, with
    // no error.
    EXPECT_EQ(OutputLines(ShellQuote(Copy) + " A1000"),
        (std::vector<std::string> { Resources, "Gerichtscode: A1000" }));

    Dir.Write("Contents/Resources/codelisten_typ3/GDS.Gerichte.xml",
        List(Row("A1000", "Eigenes Gericht")));
    // Once the list exists, the lower-case code matches A1000 and is shown as given.
    EXPECT_EQ(OutputLines(ShellQuote(Copy) + " a1000")[1], "Eigenes Gericht (a1000)");
}

} // namespace
