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

// Control white space, U+0085 and the separators (Zs, Zl, Zp) of Unicode.
bool IsUnicodeWhiteSpace(char32_t C)
{
    return (C >= 0x09 && C <= 0x0D) || C == 0x20 || C == 0x85 || C == 0xA0 || C == 0x1680
        || (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F
        || C == 0x3000;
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

[[noreturn]] void ThrowParseError(xmlParserCtxt* ACtxt)
{
    const xmlError* Err = xmlCtxtGetLastError(ACtxt);
    std::string Message = Err && Err->message ? Err->message : "unknown error";
    while (!Message.empty() && (Message.back() == '\n' || Message.back() == ' '))
        Message.pop_back();
    // libxml2's own text for this one advises a parser option; the user needs the cause.
    if (Message.starts_with("Excessive depth in document"))
        Message = "Die Elemente sind zu tief verschachtelt";
    std::string Where;
    if (Err && Err->line > 0)
        Where = " (Zeile " + std::to_string(Err->line) + ", Spalte " + std::to_string(Err->int2)
            + ")";
    throw EXMLParseError("Die Datei ist kein wohlgeformtes XML: " + Message + Where);
}

// No network, no DTD loading, no entity substitution; errors are taken from the context
// instead of being printed. Compact nodes and dropping blank-only text at parse time
// only save memory: the white-space pass drops every such node anyway.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING
    | XML_PARSE_COMPACT | XML_PARSE_NOBLANKS;

TXmlDocument FinishParse(xmlParserCtxt* ACtxt, xmlDoc* ADoc)
{
    TXmlDocument Doc(ADoc);
    if (!ADoc || !ACtxt->wellFormed)
        ThrowParseError(ACtxt);
    if (xmlNode* Root = xmlDocGetRootElement(ADoc))
        StripWhiteSpace(Root);
    return Doc;
}

} // namespace

TXmlNode TXmlDocument::DocumentElement() const
{
    return FDoc ? xmlDocGetRootElement(FDoc.get()) : nullptr;
}

TXmlDocument ParseXmlText(std::string_view AUtf8Text)
{
    InitXmlOnce();
    TCtxtPtr Ctxt(xmlNewParserCtxt());
    if (!Ctxt)
        throw std::bad_alloc();
    // The text is UTF-8 already; an encoding declaration must not change that.
    TMemoryReader Reader { AUtf8Text };
    xmlDoc* Doc = xmlCtxtReadIO(Ctxt.get(), TMemoryReader::Read, nullptr, &Reader, nullptr, "UTF-8",
        ParseOptions | XML_PARSE_IGNORE_ENC);
    return FinishParse(Ctxt.get(), Doc);
}

TXmlDocument ParseXmlFile(const std::string& AFileName)
{
    InitXmlOnce();
    const std::string Bytes = ReadFileBytes(AFileName);
    TCtxtPtr Ctxt(xmlNewParserCtxt());
    if (!Ctxt)
        throw std::bad_alloc();
    TMemoryReader Reader { Bytes };
    xmlDoc* Doc = xmlCtxtReadIO(
        Ctxt.get(), TMemoryReader::Read, nullptr, &Reader, nullptr, nullptr, ParseOptions);
    return FinishParse(Ctxt.get(), Doc);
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
    if (auto Version = AttributeValue(Element, "listVersionID"))
        Partner.ListVersionID = std::move(*Version);
    TXmlNode Code = FindDirectChildByLocalName(Element, "code");
    Partner.Value = TextOfNode(Code ? Code : Element);
    return Partner;
}

void CollectReportItems(TXmlNode ANode, std::vector<TEEBReportItem>& AItems)
{
    if (!ANode)
        return;
    // Document order below ANode, iteratively; ANode itself is never listed.
    for (TXmlNode Node = FirstElementChild(ANode); Node; Node = NextElementInTree(Node, ANode))
        if (IsReportElement(LocalNameView(Node)) && IsEEBRequiredNode(Node))
            AItems.push_back(ReadReportItemFromSgo(Node));
}

TEEBReportItem ReadReportItemFromSgo(TXmlNode AElement)
{
    TEEBReportItem Item;
    Item.Nr = ChildTextByLocalName(AElement, "nummerImUebergeordnetenContainer");
    Item.DatumDesSchreibens = ChildTextByLocalName(AElement, "datumDesSchreibens");
    if (TXmlNode F = FindDirectChildByLocalName(AElement, "xjustiz.fachspezifischeDaten")) {
        Item.Anzeigename = ChildTextByLocalName(F, "anzeigename");
        if (IsBlank(Item.Anzeigename))
            Item.Anzeigename = ChildTextByLocalName(F, "dateiname");
        Item.Typ = CodeOrTextByLocalName(F, "dokumentklasse");
        if (IsBlank(Item.Typ))
            Item.Typ = CodeOrTextByLocalName(F, "dokumententyp");
        if (IsBlank(Item.Typ))
            Item.Typ = LocalNameOf(AElement);
    } else
        Item.Typ = LocalNameOf(AElement);
    return Item;
}
