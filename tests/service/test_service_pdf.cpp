// One whole answer with the PDF beside the XML.
#include "pdf_support.h"

#include "uEEBService.h"

#include <gtest/gtest.h>

namespace {

const std::string Request = std::string(ZEMRO_TEST_DATA_DIR) + "/pdf/request_two_courts.xml";

// A rejection with code 3, written together with its PDF into a folder that does not exist yet.
TEST(AnswerWithPdf, WritesThePdfBesideTheXml)
{
    const TTempDir Dir;
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    Options.Accepted = false;
    Options.RejectionCode = "3";
    TEEBService::CreateResponseFile(Request, Dir.Path("neu/xjustiz_nachricht.xml"),
        Dir.Path("neu/xjustiz_nachricht.pdf"), Options);

    EXPECT_TRUE(ReadAll(Dir.Path("neu/xjustiz_nachricht.xml")).starts_with("\xEF\xBB\xBF<?xml"));
    const std::vector<std::string> Lines
        = ContentLines(ReadAll(Dir.Path("neu/xjustiz_nachricht.pdf")));
    // The PDF's content holds 22 text lines. The assert stops the test before the indexed reads
    // below could run past the end.
    ASSERT_EQ(Lines.size(), 22u);
    EXPECT_EQ(
        ShownText(Lines[3]), "Absender: Staatsanwaltschaft beim Landgericht Karlsruhe (B1400S)");
    EXPECT_EQ(ShownText(Lines[4]),
        "Empfänger: Der Generalbundesanwalt beim Bundesgerichtshof Ref. IV 3 AZ. IV 29 H 2/90 "
        "(Z7350)");
    EXPECT_EQ(ShownText(Lines[9]), "Erstellungszeitpunkt der Nachricht: 01.12.2026, 09:30 Uhr");
    EXPECT_EQ(ShownText(Lines[12]), "Der Empfang wird abgelehnt.");
    EXPECT_EQ(ShownText(Lines[15]), "Ablehnungscode: 3");
    // Attachments are numbered from 1, each showing name, type and date separated by bars.
    EXPECT_EQ(ShownText(Lines[18]), "1. Anklageschrift | Typ: Anklageschrift | Datum: 28.11.2026");
    EXPECT_EQ(
        ShownText(Lines[19]), "2. Beweismittelverzeichnis.pdf | Typ: dokument | Datum: 29.11.2026");
    ExpectReadablePdf(Dir.Path("neu/xjustiz_nachricht.pdf"), Lines);
}

TEST(AnswerWithPdf, NoPdfWhenNotWanted)
{
    const TTempDir Dir;
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    Options.CreatePdf = false;
    // The PDF path is a blank, which is accepted because CreatePdf is off and the path is not
    // looked at.
    TEEBService::CreateResponseFile(Request, Dir.Path("a.xml"), " ", Options);
    EXPECT_TRUE(std::filesystem::exists(Dir.Path("a.xml")));
    // Exactly one entry sits in the temporary folder: the XML, with no PDF or any other file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path("")),
                  std::filesystem::directory_iterator()),
        1);
}

} // namespace
