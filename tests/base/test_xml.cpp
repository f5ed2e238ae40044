// The XML layer: libxml2 set up to read safely, and documents it cannot read.
#include "support.h"

#include "uEEBXml.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlLayer, ParsingIsSafeAndUtf8)
{
    // The declared encoding is ignored: the text is UTF-8 already.
    EXPECT_EQ(
        ElementText(TParsed("<?xml version='1.0' encoding='ISO-8859-1'?><v>\xC3\xA4</v>").Root),
        "\xC3\xA4");
    // Line ends inside text and CDATA arrive as one line feed.
    EXPECT_EQ(ElementText(TParsed("<v>a\r\nb\rc</v>").Root), "a\nb\nc");

    // An external entity is never fetched.
    TTempDir Dir;
    const std::string Secret = Dir.Write("secret.txt", "SECRET");
    const std::string Xml = "<!DOCTYPE v [<!ENTITY e SYSTEM 'file://" + Secret + "'>]><v>&e;</v>";
    try {
        const TParsed P(Xml);
        std::string Text;
        try {
            Text = ElementText(P.Root);
        } catch (const EXMLDocError&) {
        }
        EXPECT_EQ(Text.find("SECRET"), std::string::npos);
    } catch (const EXMLParseError&) {
    }
}

TEST(XmlLayer, MalformedAndDeepDocumentsFailCleanly)
{
    try {
        TParsed("<a>\n<b></a>");
        FAIL() << "no error";
    } catch (const EXMLParseError& E) {
        EXPECT_NE(std::string(E.what()).find("Zeile 2"), std::string::npos) << E.what();
    }
    std::string Open, Close;
    for (int I = 0; I < 10000; ++I) {
        Open += "<d>";
        Close += "</d>";
    }
    try {
        TParsed(Open + "x" + Close);
        FAIL() << "no error";
    } catch (const EXMLParseError& E) {
        EXPECT_TRUE(std::string(E.what()).starts_with(
            "Die Datei ist kein wohlgeformtes XML: Die Elemente sind zu tief verschachtelt ("))
            << E.what();
    }
}

} // namespace
