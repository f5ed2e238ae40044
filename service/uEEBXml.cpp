#include "uEEBXml.h"

#include "uEEBText.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

const char* AsChars(const xmlChar* AText) { return reinterpret_cast<const char*>(AText); }

bool IsElement(const xmlNode* ANode) { return ANode->type == XML_ELEMENT_NODE; }

// Nothing is ever fetched while parsing: every external resource resolves to nothing.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void InitXmlOnce()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternalEntity);
    });
}

std::string_view TrimUnicodeWhiteSpace(std::string_view AText)
{
    while (!AText.empty()) {
        std::size_t End = 0;
        if (!IsUnicodeWhiteSpace(NextCodePoint(AText, End)))
            break;
        AText.remove_prefix(End);
    }
    while (!AText.empty()) {
        std::size_t Start = AText.size() - 1;
        while (Start > 0 && (static_cast<unsigned char>(AText[Start]) & 0xC0) == 0x80)
            --Start;
        std::size_t End = Start;
        if (!IsUnicodeWhiteSpace(NextCodePoint(AText, End)))
            break;
        AText.remove_suffix(AText.size() - Start);
    }
    return AText;
}

// The next node after ANode in document order within ARoot's subtree, or nullptr.
xmlNode* NextInTree(xmlNode* ANode, const xmlNode* ARoot, bool ADescend)
{
    if (ADescend && ANode->children && ANode->type != XML_ENTITY_REF_NODE)
        return ANode->children;
    while (ANode != ARoot) {
        if (ANode->next)
            return ANode->next;
        ANode = ANode->parent;
    }
    return nullptr;
}

// Text nodes lose white space at both ends; emptied ones go. CDATA stays as it is.
void StripWhiteSpace(xmlNode* ARoot)
{
    xmlNode* Node = ARoot;
    while (Node) {
        if (Node->type != XML_TEXT_NODE) {
            Node = NextInTree(Node, ARoot, true);
            continue;
        }
        const std::string_view Content = Node->content ? AsChars(Node->content) : "";
        const std::string_view Trimmed = TrimUnicodeWhiteSpace(Content);
        xmlNode* Next = NextInTree(Node, ARoot, false);
        if (Trimmed.empty()) {
            xmlUnlinkNode(Node);
            xmlFreeNode(Node);
        } else if (Trimmed.size() != Content.size()) {
            const std::string Copy(Trimmed);
            xmlNodeSetContent(Node, reinterpret_cast<const xmlChar*>(Copy.c_str()));
        }
        Node = Next;
    }
}

// Feeds text to libxml2 in pieces, so the parser keeps no second copy of a whole file.
struct TMemoryReader {
    std::string_view Rest;
    static int Read(void* AContext, char* ABuffer, int ALen)
    {
        auto* Self = static_cast<TMemoryReader*>(AContext);
        const std::size_t N = std::min(Self->Rest.size(), static_cast<std::size_t>(ALen));
        std::memcpy(ABuffer, Self->Rest.data(), N);
        Self->Rest.remove_prefix(N);
        return static_cast<int>(N);
    }
};

// libxml2 context freed on every path.
struct TCtxtFree {
    void operator()(xmlParserCtxt* ACtxt) const { xmlFreeParserCtxt(ACtxt); }
};
using TCtxtPtr = std::unique_ptr<xmlParserCtxt, TCtxtFree>;

// What libxml2 reports during one parse. Its reports go here, never to stderr: the handlers
// are per thread in libxml2 and are put back when the parse ends.
class TParseReport {
public:
    TParseReport()
        : FStructured(xmlStructuredError)
        , FStructuredContext(xmlStructuredErrorContext)
        , FGeneric(xmlGenericError)
        , FGenericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(this, Collect);
        xmlSetGenericErrorFunc(this, Ignore);
    }
    ~TParseReport()
    {
        xmlSetStructuredErrorFunc(FStructuredContext, FStructured);
        xmlSetGenericErrorFunc(FGenericContext, FGeneric);
    }
    TParseReport(const TParseReport&) = delete;
    TParseReport& operator=(const TParseReport&) = delete;

    // The parse met a document type declaration and was stopped there.
    bool Doctype = false;
    // The first error that can end a parse. Later errors are often only its echo ("Extra
    // content at the end" after a text node over the size limit, for example).
    bool HasError = false;
    int Code = 0;
    int Line = 0;
    int Column = 0;
    std::string Message;

private:
    static void Collect(void* AContext, xmlErrorPtr AError)
    {
        auto* Self = static_cast<TParseReport*>(AContext);
        // Namespace complaints never end a parse: undeclared prefixes are read as written.
        if (Self->HasError || !AError || AError->level < XML_ERR_ERROR
            || AError->domain == XML_FROM_NAMESPACE)
            return;
        Self->HasError = true;
        Self->Code = AError->code;
        Self->Line = AError->line;
        Self->Column = AError->int2;
        Self->Message = AError->message ? AError->message : "";
    }
    static void Ignore(void*, const char*, ...) { }

    xmlStructuredErrorFunc FStructured;
    void* FStructuredContext;
    xmlGenericErrorFunc FGeneric;
    void* FGenericContext;
};

// XJustiz messages carry no document type declaration, and one could declare entities that
// grow a small file into a huge value: the parse stops at its name, before any of it is read.
void StopAtDoctype(void* AContext, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* Ctxt = static_cast<xmlParserCtxt*>(AContext);
    static_cast<TParseReport*>(Ctxt->_private)->Doctype = true;
    xmlStopParser(Ctxt);
}

// German causes for libxml2's errors, by error code.
struct TParseCause {
    int Code;
    const char* Text;
};
constexpr TParseCause ParseCauses[] = {
    { XML_ERR_DOCUMENT_EMPTY, "Es wurde ein Start-Tag erwartet, aber kein „<“ gefunden" },
    { XML_ERR_LT_REQUIRED, "Es wurde ein Start-Tag erwartet, aber kein „<“ gefunden" },
    { XML_ERR_DOCUMENT_END, "Nach dem Ende des Wurzelelements folgt weiterer Inhalt" },
    { XML_ERR_GT_REQUIRED, "Ein Tag wird nicht mit „>“ geschlossen" },
    { XML_ERR_LTSLASH_REQUIRED, "Es wurde ein End-Tag „</…>“ erwartet" },
    { XML_ERR_TAG_NAME_MISMATCH, "Start-Tag und End-Tag eines Elements passen nicht zusammen" },
    { XML_ERR_TAG_NOT_FINISHED, "Die Datei endet, bevor alle Elemente geschlossen sind" },
    { XML_ERR_INVALID_CHAR, "Die Datei enthält ein Zeichen, das in XML nicht erlaubt ist" },
    { XML_ERR_INVALID_CHARREF, "Ein Zeichenverweis „&#…;“ ist ungültig" },
    { XML_ERR_INVALID_HEX_CHARREF, "Ein Zeichenverweis „&#x…;“ ist ungültig" },
    { XML_ERR_INVALID_DEC_CHARREF, "Ein Zeichenverweis „&#…;“ ist ungültig" },
    { XML_ERR_UNDECLARED_ENTITY,
        "Die Datei verweist auf eine unbekannte Entität; bekannt sind nur &amp; &lt; &gt; "
        "&quot; und &apos;" },
    { XML_ERR_ENTITYREF_SEMICOL_MISSING, "Nach einem Verweis „&…“ fehlt das „;“" },
    { XML_ERR_LT_IN_ATTRIBUTE, "Ein Attributwert enthält ein „<“" },
    { XML_ERR_ATTRIBUTE_NOT_STARTED, "Ein Attributwert steht nicht in Anführungszeichen" },
    { XML_ERR_ATTRIBUTE_NOT_FINISHED, "Ein Attributwert wird nicht abgeschlossen" },
    { XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "Ein Attribut hat keinen Wert" },
    { XML_ERR_ATTRIBUTE_REDEFINED, "Ein Element trägt dasselbe Attribut zweimal" },
    { XML_ERR_SPACE_REQUIRED, "Ein Tag oder die XML-Deklaration ist fehlerhaft aufgebaut" },
    { XML_ERR_NAME_REQUIRED, "Hier fehlt ein gültiger Name, zum Beispiel nach „<“ oder „&“" },
    // A late "<?xml …?>" or a processing instruction named "XML" in any case.
    { XML_ERR_RESERVED_XML_NAME,
        "Der Name „xml“ ist der XML-Deklaration am Anfang der Datei vorbehalten" },
    { XML_ERR_EQUAL_REQUIRED, "Hier fehlt ein „=“" },
    { XML_ERR_XMLDECL_NOT_FINISHED, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_VERSION_MISSING, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_UNKNOWN_VERSION, "Die XML-Deklaration nennt eine unbekannte XML-Version" },
    { XML_ERR_STANDALONE_VALUE, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_STRING_NOT_STARTED, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_STRING_NOT_CLOSED, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_ENCODING_NAME, "Die XML-Deklaration nennt keine gültige Zeichenkodierung" },
    { XML_ERR_UNSUPPORTED_ENCODING, "Die XML-Deklaration nennt eine unbekannte Zeichenkodierung" },
    { XML_ERR_INVALID_ENCODING,
        "Die Datei passt nicht zu der Zeichenkodierung, die ihre XML-Deklaration nennt" },
    { XML_I18N_CONV_FAILED,
        "Die Datei enthält Bytes, die in der Zeichenkodierung ihrer XML-Deklaration ungültig "
        "sind" },
    { XML_ERR_HYPHEN_IN_COMMENT, "Ein Kommentar enthält „--“" },
    { XML_ERR_COMMENT_NOT_FINISHED, "Ein Kommentar wird nicht abgeschlossen" },
    { XML_ERR_PI_NOT_FINISHED, "Eine Verarbeitungsanweisung „<?…?>“ wird nicht abgeschlossen" },
    { XML_ERR_CDATA_NOT_FINISHED, "Ein CDATA-Abschnitt wird nicht abgeschlossen" },
    { XML_ERR_MISPLACED_CDATA_END, "Der Text enthält „]]>“ außerhalb eines CDATA-Abschnitts" },
};

// libxml2 reports its size limits under the code of the construct it was reading.
bool IsSizeLimit(std::string_view AMessage)
{
    return AMessage.find("too big") != std::string_view::npos
        || AMessage.find("too long") != std::string_view::npos
        || AMessage.find("huge") != std::string_view::npos
        || AMessage.find("Huge") != std::string_view::npos;
}

[[noreturn]] void ThrowParseError(const TParseReport& AReport)
{
    if (!AReport.HasError)
        throw EXMLParseError("Die Datei ist kein wohlgeformtes XML.");
    std::string Where;
    if (AReport.Line > 0)
        Where = " (Zeile " + std::to_string(AReport.Line) + ", Spalte "
            + std::to_string(AReport.Column) + ")";
    const std::string_view Message = AReport.Message;
    if (AReport.Code == XML_ERR_INTERNAL_ERROR && Message.starts_with("Excessive depth"))
        throw EXMLParseError(
            "Die Datei ist kein wohlgeformtes XML: Die Elemente sind zu tief verschachtelt"
            + Where);
    // Limits are no fault of the XML; the text says which one was met.
    const std::string Limit = "Die Datei kann nicht verarbeitet werden: ";
    if (AReport.Code == XML_ERR_NAME_TOO_LONG)
        throw EXMLParseError(Limit + "Ein Name darin ist länger als 50.000 Zeichen" + Where);
    if (IsSizeLimit(Message))
        throw EXMLParseError(Limit + "Ein Text oder Wert darin ist länger als 10 MB" + Where);
    if (AReport.Code == XML_ERR_NO_MEMORY)
        throw EXMLParseError(Limit + "Der Arbeitsspeicher reicht nicht aus" + Where);
    for (const TParseCause& Cause : ParseCauses)
        if (Cause.Code == AReport.Code)
            throw EXMLParseError(
                std::string("Die Datei ist kein wohlgeformtes XML: ") + Cause.Text + Where);
    // Rare errors keep libxml2's own words, after a German sentence that says what failed.
    std::string Detail;
    for (const char C : Message)
        Detail += C == '\n' ? ' ' : C;
    while (!Detail.empty() && Detail.back() == ' ')
        Detail.pop_back();
    throw EXMLParseError("Die Datei ist kein wohlgeformtes XML" + Where
        + (Detail.empty() ? std::string() : " (" + Detail + ")"));
}

// No network, no DTD loading, no entity substitution; errors are taken from the report
// instead of being printed. Compact nodes and dropping blank-only text at parse time
// only save memory: the white-space pass drops every such node anyway.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING
    | XML_PARSE_COMPACT | XML_PARSE_NOBLANKS;

// Parses the text that AReader delivers; AEncoding nullptr takes the one the text declares.
TXmlDocument Parse(TMemoryReader& AReader, const char* AEncoding, int AOptions)
{
    InitXmlOnce();
    TParseReport Report;
    TCtxtPtr Ctxt(xmlNewParserCtxt());
    if (!Ctxt || !Ctxt->sax)
        throw std::bad_alloc();
    Ctxt->_private = &Report;
    Ctxt->sax->internalSubset = StopAtDoctype;
    xmlDoc* Raw = xmlCtxtReadIO(
        Ctxt.get(), TMemoryReader::Read, nullptr, &AReader, nullptr, AEncoding, AOptions);
    TXmlDocument Doc(Raw);
    if (Report.Doctype)
        throw EXMLParseError("Die Datei enthält eine Dokumenttypdeklaration (<!DOCTYPE …>). "
                             "XJustiz-Dateien haben keine; sie wird nicht verarbeitet.");
    if (!Raw || !Ctxt->wellFormed)
        ThrowParseError(Report);
    if (xmlNode* Root = xmlDocGetRootElement(Raw))
        StripWhiteSpace(Root);
    return Doc;
}

} // namespace

bool IsUnicodeWhiteSpace(char32_t C)
{
    return (C >= 0x09 && C <= 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || C == 0x1680
        || (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F
        || C == 0x3000;
}

TXmlNode TXmlDocument::DocumentElement() const
{
    return FDoc ? xmlDocGetRootElement(FDoc.get()) : nullptr;
}

TXmlDocument ParseXmlText(std::string_view AUtf8Text)
{
    // The text is UTF-8 already; an encoding declaration must not change that.
    TMemoryReader Reader { AUtf8Text };
    return Parse(Reader, "UTF-8", ParseOptions | XML_PARSE_IGNORE_ENC);
}

TXmlDocument ParseXmlFile(const std::string& AFileName)
{
    const std::string Bytes = ReadFileBytes(AFileName);
    TMemoryReader Reader { Bytes };
    return Parse(Reader, nullptr, ParseOptions);
}

std::string QualifiedNameOf(TXmlNode ANode)
{
    if (!ANode)
        return {};
    std::string Name;
    if (ANode->ns && ANode->ns->prefix) {
        Name = AsChars(ANode->ns->prefix);
        Name += ':';
    }
    Name += AsChars(ANode->name);
    return Name;
}

std::string ElementText(TXmlNode ANode)
{
    if (!ANode || !ANode->children)
        return {};
    const xmlNode* Child = ANode->children;
    if (Child == ANode->last
        && (Child->type == XML_TEXT_NODE || Child->type == XML_CDATA_SECTION_NODE))
        return Child->content ? AsChars(Child->content) : "";
    throw EXMLDocError(
        "Element \"" + QualifiedNameOf(ANode) + "\" does not contain a single text node");
}

std::optional<std::string> AttributeValue(TXmlNode ANode, const char* AName)
{
    if (!ANode)
        return std::nullopt;
    for (const xmlAttr* Attr = ANode->properties; Attr; Attr = Attr->next) {
        if (Attr->ns || std::string_view(AsChars(Attr->name)) != AName)
            continue;
        xmlChar* Value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(Attr));
        std::string Result = Value ? AsChars(Value) : "";
        xmlFree(Value);
        return Result;
    }
    return std::nullopt;
}

namespace {

// Local name without allocation; a view into the node's name.
std::string_view LocalNameView(TXmlNode ANode)
{
    std::string_view Name = AsChars(ANode->name);
    if (!(ANode->ns && ANode->ns->prefix)) {
        // An undeclared prefix stays part of libxml2's name: drop it here.
        const auto Colon = Name.find(':');
        if (Colon != std::string_view::npos)
            Name.remove_prefix(Colon + 1);
    }
    constexpr std::string_view Absender = "absender.", Empfaenger = "empfaenger.";
    if (Name.size() >= Absender.size() && SameText(Name.substr(0, Absender.size()), Absender))
        Name.remove_prefix(Absender.size());
    else if (Name.size() >= Empfaenger.size()
        && SameText(Name.substr(0, Empfaenger.size()), Empfaenger))
        Name.remove_prefix(Empfaenger.size());
    return Name;
}

TXmlNode NextElementSibling(TXmlNode ANode)
{
    for (ANode = ANode->next; ANode; ANode = ANode->next)
        if (IsElement(ANode))
            return ANode;
    return nullptr;
}

// The next element after ANode in document order within ARoot's subtree, or nullptr.
TXmlNode NextElementInTree(TXmlNode ANode, TXmlNode ARoot)
{
    if (TXmlNode Child = FirstElementChild(ANode))
        return Child;
    while (ANode != ARoot) {
        if (TXmlNode Sibling = NextElementSibling(ANode))
            return Sibling;
        ANode = ANode->parent;
    }
    return nullptr;
}

bool IsReportElement(std::string_view ALocalName)
{
    return SameText(ALocalName, "akte") || SameText(ALocalName, "teilakte")
        || SameText(ALocalName, "dokument");
}

} // namespace

std::string LocalNameOf(TXmlNode ANode)
{
    return ANode ? std::string(LocalNameView(ANode)) : std::string();
}

TXmlNode FirstElementChild(TXmlNode ANode)
{
    if (!ANode)
        return nullptr;
    for (TXmlNode Child = ANode->children; Child; Child = Child->next)
        if (IsElement(Child))
            return Child;
    return nullptr;
}

TXmlNode FindDirectChildByLocalName(TXmlNode ANode, std::string_view AName)
{
    for (TXmlNode Child = FirstElementChild(ANode); Child; Child = NextElementSibling(Child))
        if (SameText(LocalNameView(Child), AName))
            return Child;
    return nullptr;
}

TXmlNode FindNodeByLocalName(TXmlNode AStart, std::string_view AName)
{
    // Iterative pre-order walk: deep nesting cannot exhaust the stack.
    for (TXmlNode Node = AStart; Node; Node = NextElementInTree(Node, AStart))
        if (SameText(LocalNameView(Node), AName))
            return Node;
    return nullptr;
}

std::string TextOfNode(TXmlNode ANode) { return ANode ? Trim(ElementText(ANode)) : std::string(); }

std::string ChildTextByLocalName(TXmlNode AStart, std::string_view AName)
{
    return TextOfNode(FindNodeByLocalName(AStart, AName));
}

std::string CodeOrTextByLocalName(TXmlNode AStart, std::string_view AName)
{
    TXmlNode Found = FindNodeByLocalName(AStart, AName);
    if (!Found)
        return {};
    TXmlNode Code = FindDirectChildByLocalName(Found, "code");
    return TextOfNode(Code ? Code : Found);
}

bool IsEEBRequiredNode(TXmlNode ANode)
{
    const std::string Flag
        = LowerAscii(ChildTextByLocalName(ANode, "ruecksendungEEB.erforderlich"));
    return Flag == "true" || Flag == "1";
}

bool HasEEBRequired(TXmlNode ANode) { return IsEEBRequiredNode(ANode); }

TEEBPartner ReadPartnerFromChoice(TXmlNode AStart, std::string_view AChoiceName)
{
    TEEBPartner Partner;
    TXmlNode Element = FirstElementChild(FindNodeByLocalName(AStart, AChoiceName));
    if (!Element)
        return Partner;
    const std::string_view Kind = LocalNameView(Element);
    if (SameText(Kind, "gericht"))
        Partner.Kind = epGericht;
    else if (SameText(Kind, "rvTraeger"))
        Partner.Kind = epRvTraeger;
    else if (SameText(Kind, "finanzbehoerde"))
        Partner.Kind = epFinanzbehoerde;
    else if (SameText(Kind, "polizeibehoerde"))
        Partner.Kind = epPolizeibehoerde;
    if (auto Version = AttributeValue(Element, "listVersionID"))
        Partner.ListVersionID = std::move(*Version);
    TXmlNode Code = FindDirectChildByLocalName(Element, "code");
    Partner.Value = TextOfNode(Code ? Code : Element);
    return Partner;
}

namespace {

// A report element with the first flag, number and date at or below it, as the searches
// from it would find them.
struct TReportElement {
    TXmlNode Element;
    TXmlNode Flag = nullptr;
    TXmlNode Nr = nullptr;
    TXmlNode Datum = nullptr;
};

// Gives ANode to every open report element that has no such node yet. The innermost ones
// come first; once one has it, every outer one has it too, so each gets it once.
void ClaimFirst(std::vector<TReportElement>& AFound, const std::vector<std::size_t>& AOpen,
    TXmlNode TReportElement::*AField, TXmlNode ANode)
{
    for (auto It = AOpen.rbegin(); It != AOpen.rend() && !(AFound[*It].*AField); ++It)
        AFound[*It].*AField = ANode;
}

// Pre-order search at or below AStart that passes over the report elements below it: those
// read their own fields.
TXmlNode FindOwnNode(TXmlNode AStart, std::string_view AName)
{
    TXmlNode Node = AStart;
    while (Node) {
        const std::string_view Name = LocalNameView(Node);
        if (SameText(Name, AName))
            return Node;
        TXmlNode Next
            = (Node == AStart || !IsReportElement(Name)) ? FirstElementChild(Node) : nullptr;
        while (!Next && Node != AStart) {
            Next = NextElementSibling(Node);
            if (!Next)
                Node = Node->parent;
        }
        Node = Next;
    }
    return nullptr;
}

std::string CodeOrTextOf(TXmlNode AFound)
{
    if (!AFound)
        return {};
    TXmlNode Code = FindDirectChildByLocalName(AFound, "code");
    return TextOfNode(Code ? Code : AFound);
}

TEEBReportItem ReadReportItem(TXmlNode AElement, TXmlNode ANr, TXmlNode ADatum)
{
    TEEBReportItem Item;
    Item.Nr = TextOfNode(ANr);
    Item.DatumDesSchreibens = TextOfNode(ADatum);
    if (TXmlNode F = FindDirectChildByLocalName(AElement, "xjustiz.fachspezifischeDaten")) {
        Item.Anzeigename = TextOfNode(FindOwnNode(F, "anzeigename"));
        if (IsBlank(Item.Anzeigename))
            Item.Anzeigename = TextOfNode(FindOwnNode(F, "dateiname"));
        Item.Typ = CodeOrTextOf(FindOwnNode(F, "dokumentklasse"));
        if (IsBlank(Item.Typ))
            Item.Typ = CodeOrTextOf(FindOwnNode(F, "dokumententyp"));
        if (IsBlank(Item.Typ))
            Item.Typ = LocalNameOf(AElement);
    } else
        Item.Typ = LocalNameOf(AElement);
    return Item;
}

bool IsYes(TXmlNode AFlag)
{
    const std::string Flag = LowerAscii(TextOfNode(AFlag));
    return Flag == "true" || Flag == "1";
}

} // namespace

void CollectReportItems(TXmlNode ANode, std::vector<TEEBReportItem>& AItems)
{
    if (!ANode)
        return;
    // One walk in document order below ANode (ANode itself is never listed) notes for each
    // report element what its own searches would find first, so nested elements cost no
    // second pass over their subtrees.
    std::vector<TReportElement> Found;
    std::vector<std::size_t> Open;
    TXmlNode Node = FirstElementChild(ANode);
    while (Node) {
        const std::string_view Name = LocalNameView(Node);
        if (SameText(Name, "ruecksendungEEB.erforderlich"))
            ClaimFirst(Found, Open, &TReportElement::Flag, Node);
        else if (SameText(Name, "nummerImUebergeordnetenContainer"))
            ClaimFirst(Found, Open, &TReportElement::Nr, Node);
        else if (SameText(Name, "datumDesSchreibens"))
            ClaimFirst(Found, Open, &TReportElement::Datum, Node);
        else if (IsReportElement(Name)) {
            Open.push_back(Found.size());
            Found.push_back({ Node });
        }
        TXmlNode Next = FirstElementChild(Node);
        while (!Next && Node != ANode) {
            if (!Open.empty() && Found[Open.back()].Element == Node)
                Open.pop_back();
            Next = NextElementSibling(Node);
            if (!Next)
                Node = Node->parent;
        }
        Node = Next;
    }
    // Texts are read in the order the element-by-element reading had, so the same element
    // text error comes first.
    for (const TReportElement& E : Found)
        if (IsYes(E.Flag))
            AItems.push_back(ReadReportItem(E.Element, E.Nr, E.Datum));
}

TEEBReportItem ReadReportItemFromSgo(TXmlNode AElement)
{
    return ReadReportItem(AElement,
        FindNodeByLocalName(AElement, "nummerImUebergeordnetenContainer"),
        FindNodeByLocalName(AElement, "datumDesSchreibens"));
}
