/*
 * Exercises the reader's XML navigation helpers on small documents that TParsed builds inline. The
 * tests cover how an element's local name is formed, how names are compared, which node each
 * search returns first, how an element's text is gathered, and how the eEB request flag is read. A
 * null node gives an empty or false result rather than an error. Text that contains a child
 * element throws EXMLDocError, whose message quotes the element's qualified name, prefix included.
 */
#include "support.h"
#include "uEEBReader.h"

#include <gtest/gtest.h>

namespace {

// LocalNameOf drops everything up to the first colon, whether or not the prefix is declared. It
// then drops one leading direction word, "absender." or "empfaenger.", in any ASCII case. Only one
// word goes, so "absender.empfaenger.gericht" keeps "empfaenger.gericht". A direction word at the
// end, as in "aktenzeichen.absender", stays.
TEST(Navigation, LocalNameDropsPrefixAndOneDirectionWord)
{
    struct Case {
        const char* Element;
        const char* Local;
    };
    const Case Cases[] = {
        { "<tns:nachrichtenkopf xmlns:tns='urn:x'/>", "nachrichtenkopf" },
        { "<nachrichtenkopf/>", "nachrichtenkopf" },
        { "<tns:absender.gericht xmlns:tns='urn:x'/>", "gericht" },
        { "<absender.gericht/>", "gericht" }, { "<Empfaenger.Gericht/>", "Gericht" },
        { "<absender.empfaenger.gericht/>", "empfaenger.gericht" },
        { "<aktenzeichen.absender/>", "aktenzeichen.absender" },
        { "<a:b:c xmlns:a='urn:x'/>", "b:c" }, { "<a:b:c/>", "b:c" }, // undeclared prefix
    };
    for (const Case& C : Cases)
        EXPECT_EQ(LocalNameOf(TParsed(C.Element).Root), C.Local) << C.Element;
    // A null node has the empty local name instead of throwing.
    EXPECT_EQ(LocalNameOf(nullptr), "");
}

// The sought name is compared with the local name after the direction word is dropped. So
// "absender.gericht" is never found, while "gericht" matches "empfaenger.gericht". "c" does not
// match the local name "b:c". Case folding covers ASCII letters only, so the two-byte UTF-8 Ä and
// ä stay different.
TEST(Navigation, NamesMatchIgnoringAsciiCaseOnly)
{
    struct Case {
        const char* Element;
        const char* Sought;
        bool Found;
    };
    const Case Cases[] = {
        { "<tns:NachrichtenKopf xmlns:tns='urn:x'/>", "nachrichtenkopf", true },
        { "<x:nachrichtenkopf xmlns:x='urn:y'/>", "nachrichtenkopf", true },
        { "<NACHRICHTENKOPF/>", "nachrichtenkopf", true },
        { "<tns:empfaenger.gericht xmlns:tns='urn:x'/>", "gericht", true },
        { "<absender.gericht/>", "absender.gericht", false },
        { "<a:b:c xmlns:a='urn:x'/>", "c", false },
        { "<\xC3\x84nderung/>", "\xC3\xA4nderung", false },
    };
    for (const Case& C : Cases) {
        const TParsed P(C.Element);
        // FindNodeByLocalName tests the start node itself, so every hit in these one-element
        // documents returns P.Root.
        EXPECT_EQ(FindNodeByLocalName(P.Root, C.Sought) == P.Root, C.Found) << C.Element;
    }
}

// FindNodeByLocalName searches depth first and enters b before reaching a's later child, so it
// returns the inner c. FindDirectChildByLocalName looks only at immediate children and never
// returns the start node, so searching for "a" from a gives null.
TEST(Navigation, SearchOrder)
{
    const TParsed P("<a><b><c id='inner'/></b><c id='own'/></a>");
    EXPECT_EQ(*AttributeValue(FindNodeByLocalName(P.Root, "c"), "id"), "inner");
    EXPECT_EQ(*AttributeValue(FindDirectChildByLocalName(P.Root, "c"), "id"), "own");
    EXPECT_EQ(FindNodeByLocalName(P.Root, "a"), P.Root);
    EXPECT_EQ(FindDirectChildByLocalName(P.Root, "a"), nullptr);
    // FirstElementChild skips the text, comment and processing-instruction siblings that come
    // before the first element.
    const TParsed Mixed("<a>text<!--c--><?pi x?><b/><c/></a>");
    EXPECT_EQ(LocalNameOf(FirstElementChild(Mixed.Root)), "b");
    EXPECT_EQ(FindNodeByLocalName(nullptr, "a"), nullptr);
    EXPECT_EQ(FirstElementChild(nullptr), nullptr);
    EXPECT_EQ(ChildTextByLocalName(nullptr, "a"), "");
    EXPECT_EQ(CodeOrTextByLocalName(nullptr, "a"), "");
    EXPECT_FALSE(HasEEBRequired(nullptr));
}

TEST(Navigation, ElementTextRule)
{
    struct Case {
        const char* Xml;
        const char* Text; // nullptr: the element-text error
    };
    const Case Cases[] = {
        { "<v/>", "" },
        { "<v>   \n\t </v>", "" },
        { "<v>  x  </v>", "x" },
        { "<v><![CDATA[  y  ]]></v>", "y" },
        { "<v>a  b</v>", "a  b" },
        { "<v>\xC2\xA0z\xE3\x80\x80</v>", "z" }, // no-break and ideographic space go
        // Comments and processing instructions are no part of the text; its inner white space
        // stays, and white space goes at the ends of the whole.
        { "<v>x<!--c--></v>", "x" },
        { "<v><!--c--></v>", "" },
        { "<v>\xC2\xA0"
          "Amt <!-- x --> Nord<?p?>\xC2\xA0</v>",
            "Amt  Nord" },
        { "<v>a<![CDATA[b]]>c</v>", "abc" },
        // A blank between markup inside a value, which libxml2 would take for indentation.
        { "<v><!--c-->a<!--c--> <?p?>b</v>", "a b" },
        { "<v><![CDATA[a]]> <![CDATA[b]]>\n</v>", "a b" },
        // CDATA keeps what it holds; only the reader's trimming of codes 0 to 32 applies.
        { "<v> <!--c--><![CDATA[\xC2\xA0y]]> </v>", "\xC2\xA0y" },
        { "<v>text<i/></v>", nullptr },
        { "<v><i/></v>", nullptr },
        { "<v><!--c--><i/></v>", nullptr },
    };
    // A null expected text marks the cases where any child element, even after text or a comment,
    // makes the call throw.
    for (const Case& C : Cases) {
        const TParsed P(C.Xml);
        if (C.Text)
            EXPECT_EQ(TextOfNode(P.Root), C.Text) << C.Xml;
        else
            EXPECT_THROW(TextOfNode(P.Root), EXMLDocError) << C.Xml;
    }
    // The message quotes the name with its prefix, "xj:kurzrubrum", not the local name.
    try {
        TextOfNode(TParsed("<xj:kurzrubrum xmlns:xj='urn:x'>a<b/></xj:kurzrubrum>").Root);
        FAIL() << "no error";
    } catch (const EXMLDocError& E) {
        EXPECT_STREQ(E.what(),
            "Das Element \u201Exj:kurzrubrum\u201C enthält weitere Elemente statt eines Textes.");
    }
}

// CodeOrTextByLocalName finds k depth first and returns the trimmed text of a direct child named
// code, in any case and with any prefix. Without such a child it returns k's own text. A code
// nested deeper does not count, so k then has element content and the text read throws. A missing
// k gives the empty string.
TEST(Navigation, CodeOrTextPrefersTheDirectCodeChild)
{
    EXPECT_EQ(
        CodeOrTextByLocalName(
            TParsed("<r><k><name>N</name><x:CODE xmlns:x='u'> 1 </x:CODE></k></r>").Root, "k"),
        "1");
    EXPECT_EQ(CodeOrTextByLocalName(TParsed("<r><k> text </k></r>").Root, "k"), "text");
    EXPECT_EQ(CodeOrTextByLocalName(TParsed("<r/>").Root, "k"), "");
    EXPECT_THROW(CodeOrTextByLocalName(TParsed("<r><k><i><code>1</code></i></k></r>").Root, "k"),
        EXMLDocError);
}

// A flag says yes only when its trimmed text is "1" or "true" in any ASCII case. "01", "1.0",
// "yes" and the empty text say no. HasEEBRequired is yes when any flag says yes, while
// IsEEBRequiredNode judges only the first flag found depth first. So in "false, then 0 inside d,
// then 1" the first flag is false.
TEST(Navigation, EEBRequestFlag)
{
    struct Case {
        const char* Body;
        bool Any; // HasEEBRequired: any flag says yes
        bool First; // IsEEBRequiredNode: the first flag says yes
    };
    const Case Cases[] = {
        { "<f> 1 </f>", true, true },
        { "<f>TRUE</f>", true, true },
        { "<f>True</f>", true, true },
        { "<f>true\n</f>", true, true },
        { "<f>yes</f>", false, false },
        { "<f>false</f>", false, false },
        { "<f>0</f>", false, false },
        { "<f>01</f>", false, false },
        { "<f>1.0</f>", false, false },
        { "<f></f>", false, false },
        { "", false, false },
        { "<f>false</f><f>true</f>", true, false },
        { "<f>true</f><f>false</f>", true, true },
        { "<f>false</f><d><f>0</f></d><f>1</f>", true, false },
    };
    for (const Case& C : Cases) {
        // The shorthand f is rewritten into the prefixed flag element, so every case also checks
        // that a declared prefix is ignored.
        std::string Xml = std::string("<m><d>") + C.Body + "</d></m>";
        for (std::size_t At; (At = Xml.find("<f>")) != std::string::npos;)
            Xml.replace(At, 3, "<x:ruecksendungEEB.erforderlich xmlns:x='urn:x'>");
        for (std::size_t At; (At = Xml.find("</f>")) != std::string::npos;)
            Xml.replace(At, 4, "</x:ruecksendungEEB.erforderlich>");
        const TParsed P(Xml);
        EXPECT_EQ(HasEEBRequired(P.Root), C.Any) << C.Body;
        EXPECT_EQ(IsEEBRequiredNode(P.Root), C.First) << C.Body;
        // The spelling of XJustiz 2.x is a flag of its own.
        EXPECT_FALSE(HasEEBRequiredXJustiz2(P.Root)) << C.Body;
    }
    // The 2.x spelling with underscores matches in any case and with a prefix. One yes among its
    // flags suffices, and HasEEBRequired does not count this spelling.
    const TParsed Old("<m><ruecksendung_EEB_erforderlich>false</ruecksendung_EEB_erforderlich>"
                      "<t:Ruecksendung_EEB_Erforderlich xmlns:t='u'> true "
                      "</t:Ruecksendung_EEB_Erforderlich></m>");
    EXPECT_TRUE(HasEEBRequiredXJustiz2(Old.Root));
    EXPECT_FALSE(HasEEBRequired(Old.Root));
    // A flag holding an element throws instead of reading as no, and the message names the flag
    // element with its prefix.
    try {
        HasEEBRequired(TParsed("<m><t:ruecksendungEEB.erforderlich "
                               "xmlns:t='u'><i/></t:ruecksendungEEB.erforderlich></m>")
                           .Root);
        FAIL() << "no error";
    } catch (const EXMLDocError& E) {
        EXPECT_STREQ(E.what(),
            "Das Element \u201Et:ruecksendungEEB.erforderlich\u201C enthält weitere Elemente "
            "statt eines Textes.");
    }
}

} // namespace
