/*
 * Drives TEEBService::CreateResponseFile end to end in temporary directories: it reads an incoming
 * request file and writes the answer XML, creating missing folders. When the options ask for it,
 * it also writes a PDF. The tests check the exact byte form of the written file and that output
 * paths are validated before the input is read. They also check that each answer gets its own
 * message ID. Answers to sample requests must carry the expected partners and file numbers, read
 * back with the reader's own navigation helpers, and must pass the schema check.
 */
#include "support.h"

#include "uEEBReader.h"
#include "uEEBService.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

namespace {

// Default options with the PDF switched off, so these tests produce only the XML and may pass an
// empty PDF path.
TEEBCreateOptions XmlOnly()
{
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    Options.CreatePdf = false;
    return Options;
}

TEST(Service, WritesTheAnswerInItsFileForm)
{
    TTempDir Dir;
    const std::string In = Dir.Write("in.xml", RequestXml());
    const std::string Out
        = Dir.Path("neu/tief/xjustiz_nachricht.xml"); // folders created on the way
    TEEBService::CreateResponseFile(In, Out, "", XmlOnly());

    const std::string Bytes = ReadAll(Out);
    // The file starts with a UTF-8 byte-order mark followed by the XML declaration, and ends with
    // the closing root tag and exactly one line feed.
    EXPECT_TRUE(Bytes.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_TRUE(Bytes.ends_with("\n</tns:nachricht.eeb.zuruecklaufend.2200007>\n"));
    // Line ends are bare LF. Indentation uses no tabs, no line ends in a space, and no empty line
    // appears anywhere.
    EXPECT_EQ(Bytes.find('\r'), std::string::npos);
    EXPECT_EQ(Bytes.find('\t'), std::string::npos);
    EXPECT_EQ(Bytes.find(" \n"), std::string::npos);
    EXPECT_EQ(Bytes.find("\n\n"), std::string::npos);
    // With CreatePdf off, no PDF is written beside the XML, even though the folder exists.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("neu/tief/xjustiz_nachricht.pdf")));
}

TEST(Service, OutputPathsAreCheckedBeforeTheInput)
{
    TTempDir Dir;
    const std::string Missing = Dir.Path("missing.xml");
    TEEBCreateOptions WithPdf = TEEBCreateOptions::Default();
    struct Case {
        const char* Name;
        std::string Xml, Pdf;
        TEEBCreateOptions Options;
        std::string Message;
    };
    // Every case passes a missing input file, so the message shows which check fires first: a
    // blank XML path, then a blank PDF path when a PDF is wanted. Only the third case, whose
    // outputs are acceptable, reaches the input and reports it as not found.
    const Case Cases[] = {
        { "blank XML path", " \t", "a.pdf", WithPdf, "Keine XML-Ausgabedatei übergeben." },
        { "PDF wanted, blank PDF path", Dir.Path("a.xml"), " ", WithPdf,
            "Keine PDF-Ausgabedatei übergeben." },
        { "no PDF wanted: its path is not looked at", Dir.Path("a.xml"), "", XmlOnly(),
            "XJustiz-Datei nicht gefunden: " + Missing },
    };
    for (const Case& C : Cases)
        EXPECT_EQ(
            ErrorOf([&] { TEEBService::CreateResponseFile(Missing, C.Xml, C.Pdf, C.Options); }),
            C.Message)
            << C.Name;
    // None of the failing calls created the XML output file.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("a.xml")));
}

TEST(Service, TwoAnswersCarryDifferentIds)
{
    TTempDir Dir;
    const std::string In = Dir.Write("in.xml", RequestXml());
    TEEBService::CreateResponseFile(In, Dir.Path("a.xml"), "", XmlOnly());
    TEEBService::CreateResponseFile(In, Dir.Path("b.xml"), "", XmlOnly());
    // The ID starts right after the 25-character opening tag. It spans the 36 characters of a
    // hyphenated UUID: 32 hex digits plus 4 hyphens.
    auto Id = [](const std::string& AXml) {
        const auto At = AXml.find("<tns:eigeneNachrichtenID>") + 25;
        return AXml.substr(At, 36);
    };
    EXPECT_NE(Id(ReadAll(Dir.Path("a.xml"))), Id(ReadAll(Dir.Path("b.xml"))));
}

// Partners and file numbers of our answer, read back with the program's own navigation.
struct TAnswerHeader {
    TEEBPartner Absender, Empfaenger;
    std::string AzAbsender, AzEmpfaenger;
};

// Reads our answer, where sender and recipient each wrap their partner choice and file number in
// their own element under nachrichtenkopf. The sender's number is plain aktenzeichen and the
// recipient's is aktenzeichen.freitext.
TAnswerHeader ReadOurAnswer(const std::string& AFile)
{
    const std::string Bytes = ReadAll(AFile);
    const TXmlDocument Doc = ParseXmlText(DecodeUtf8Strict(Bytes));
    TXmlNode Header = FindNodeByLocalName(Doc.DocumentElement(), "nachrichtenkopf");
    TXmlNode Absender = FindDirectChildByLocalName(Header, "absender");
    TXmlNode Empfaenger = FindDirectChildByLocalName(Header, "empfaenger");
    return { ReadPartnerFromChoice(Absender, "auswahl_kommunikationspartner"),
        ReadPartnerFromChoice(Empfaenger, "auswahl_kommunikationspartner"),
        TextOfNode(FindDirectChildByLocalName(Absender, "aktenzeichen")),
        ChildTextByLocalName(Empfaenger, "aktenzeichen.freitext") };
}

// Reads a published sample answer, whose layout keeps both partner choices and both file numbers
// directly under nachrichtenkopf.
TAnswerHeader ReadPublishedAnswer(const std::string& AFile)
{
    const TXmlDocument Doc = ParseXmlFile(AFile);
    TXmlNode Header = FindNodeByLocalName(Doc.DocumentElement(), "nachrichtenkopf");
    return { ReadPartnerFromChoice(Header, "auswahl_absender"),
        ReadPartnerFromChoice(Header, "auswahl_empfaenger"),
        ChildTextByLocalName(Header, "aktenzeichen.absender"),
        ChildTextByLocalName(Header, "aktenzeichen.empfaenger") };
}

TEST(Service, AnswersToPublicSamplesMatchThePublishedAnswers)
{
    TTempDir Dir;
    // Each sample request is answered and compared field by field with the published answer of the
    // same number, then checked against the schema.
    for (const std::string N : { "1", "2" }) {
        const std::string Out = Dir.Path("eeb" + N + ".xml");
        TEEBService::CreateResponseFile(
            XJustizPath("samples/xjustiz_nachricht_eeb" + N + "_v3_2.xml"), Out, "", XmlOnly());
        const TAnswerHeader Ours = ReadOurAnswer(Out);
        const TAnswerHeader Published
            = ReadPublishedAnswer(XJustizPath("samples/eeb" + N + "_v3_2.xml"));
        EXPECT_EQ(Ours.Absender, Published.Absender) << N;
        EXPECT_EQ(Ours.Empfaenger, Published.Empfaenger) << N;
        EXPECT_EQ(Ours.AzAbsender, Published.AzAbsender) << N;
        EXPECT_EQ(Ours.AzEmpfaenger, Published.AzEmpfaenger) << N;

        EXPECT_EQ(SchemaErrors(ReadAll(Out)), "") << N;
    }
}

TEST(Service, AnswerToACurrentRequestValidates)
{
    TTempDir Dir;
    const std::string Out = Dir.Path("answer.xml");
    TEEBService::CreateResponseFile(
        std::string(ZEMRO_TEST_DATA_DIR) + "/request_3_6_2.xml", Out, "", XmlOnly());
    const TAnswerHeader Ours = ReadOurAnswer(Out);
    // The sender is a free-text partner. The court keeps list version 3.6 instead of the writer's
    // default for a blank version.
    EXPECT_EQ(Ours.Absender, (TEEBPartner { epSonstige, "Rechtsanwältin Erika Mustermann", "" }));
    EXPECT_EQ(Ours.Empfaenger, (TEEBPartner { epGericht, "B1400S", "3.6" }));
    EXPECT_EQ(Ours.AzAbsender, "MU-2026-0815");
    EXPECT_EQ(Ours.AzEmpfaenger, "3 C 123/26");
    EXPECT_EQ(SchemaErrors(ReadAll(Out)), "");
}

} // namespace
