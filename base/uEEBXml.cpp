#include "uEEBXml.h"

#include "uEEBFiles.h"
#include "uEEBMarkupGuard.h"
#include "uEEBText.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

const char* AsChars(const xmlChar* AText) { return reinterpret_cast<const char*>(AText); }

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

bool IsTextOrCdata(const xmlNode* ANode)
{
    return ANode->type == XML_TEXT_NODE || ANode->type == XML_CDATA_SECTION_NODE;
}

std::string_view ContentOf(const xmlNode* ANode)
{
    return ANode->content ? AsChars(ANode->content) : "";
}

void FreeNode(xmlNode* ANode)
{
    xmlUnlinkNode(ANode);
    xmlFreeNode(ANode);
}

// A text node loses white space at both ends and goes when emptied.
void TrimTextNode(xmlNode* ANode)
{
    const std::string_view Content = ContentOf(ANode);
    const std::string_view Trimmed = TrimUnicodeWhiteSpace(Content);
    if (Trimmed.empty())
        FreeNode(ANode);
    else if (Trimmed.size() != Content.size()) {
        const std::string Copy(Trimmed);
        xmlNodeSetContent(ANode, reinterpret_cast<const xmlChar*>(Copy.c_str()));
    }
}

// The text of an element without child elements: its text and CDATA in document order,
// without comments and processing instructions. White space at both ends of the whole goes
// where it stands in text nodes; CDATA keeps what it holds.
std::string JoinedText(const xmlNode* AElement)
{
    struct TPart {
        std::string_view Text;
        bool Cdata;
    };
    std::vector<TPart> Parts;
    for (const xmlNode* Child = AElement->children; Child; Child = Child->next)
        if (IsTextOrCdata(Child))
            Parts.push_back({ ContentOf(Child), Child->type == XML_CDATA_SECTION_NODE });
    for (TPart& Part : Parts) {
        if (Part.Cdata)
            break;
        const std::string_view Trimmed = TrimUnicodeWhiteSpace(Part.Text);
        Part.Text = Trimmed.empty() ? std::string_view()
                                    : Part.Text.substr(Trimmed.data() - Part.Text.data());
        if (!Part.Text.empty())
            break;
    }
    for (auto It = Parts.rbegin(); It != Parts.rend() && !It->Cdata; ++It) {
        const std::string_view Trimmed = TrimUnicodeWhiteSpace(It->Text);
        It->Text = Trimmed.empty()
            ? std::string_view()
            : It->Text.substr(0, Trimmed.data() + Trimmed.size() - It->Text.data());
        if (!It->Text.empty())
            break;
    }
    std::string Text;
    for (const TPart& Part : Parts)
        Text += Part.Text;
    return Text;
}

// Leaves an element at most one text or CDATA node, with the element's text, when it has no
// child elements; comments and processing instructions inside a value go. In an element
// with child elements each text node is trimmed and goes when emptied.
void NormaliseText(xmlNode* AElement)
{
    bool Elements = false;
    int Nodes = 0;
    for (const xmlNode* Child = AElement->children; Child; Child = Child->next) {
        Elements = Elements || Child->type == XML_ELEMENT_NODE;
        ++Nodes;
    }
    if (Elements || (Nodes == 1 && AElement->children->type == XML_TEXT_NODE)) {
        for (xmlNode* Child = AElement->children; Child;) {
            xmlNode* Next = Child->next;
            if (Child->type == XML_TEXT_NODE)
                TrimTextNode(Child);
            Child = Next;
        }
        return;
    }
    if (Nodes == 0 || (Nodes == 1 && AElement->children->type == XML_CDATA_SECTION_NODE))
        return;
    const std::string Text = JoinedText(AElement);
    for (xmlNode* Child = AElement->children; Child;) {
        xmlNode* Next = Child->next;
        if (IsTextOrCdata(Child) || Child->type == XML_COMMENT_NODE || Child->type == XML_PI_NODE)
            FreeNode(Child);
        Child = Next;
    }
    if (Text.empty())
        return;
    xmlNode* Joined = xmlNewDocTextLen(AElement->doc, reinterpret_cast<const xmlChar*>(Text.data()),
        static_cast<int>(Text.size()));
    if (!Joined)
        throw std::bad_alloc();
    xmlAddChild(AElement, Joined);
}

// Every element of the tree, in document order.
void NormaliseTexts(xmlNode* ARoot)
{
    for (xmlNode* Node = ARoot; Node; Node = NextInTree(Node, ARoot, true))
        if (Node->type == XML_ELEMENT_NODE)
            NormaliseText(Node);
}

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

// libxml2 context freed on every path.
struct TCtxtFree {
    void operator()(xmlParserCtxt* ACtxt) const { xmlFreeParserCtxt(ACtxt); }
};
using TCtxtPtr = std::unique_ptr<xmlParserCtxt, TCtxtFree>;

// XJustiz messages carry no document type declaration, and one could declare entities that
// grow a small file into a huge value: the parse stops at its name, before any of it is read.
void StopAtDoctype(void* AContext, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* Ctxt = static_cast<xmlParserCtxt*>(AContext);
    static_cast<TParseReport*>(Ctxt->_private)->Doctype = true;
    xmlStopParser(Ctxt);
}

// German causes for libxml2's errors, by error code: every code of its parser, most of which
// only a document type declaration could raise, and those of its encoding conversion.
struct TParseCause {
    int Code;
    const char* Text;
};
constexpr TParseCause ParseCauses[] = {
    { XML_ERR_DOCUMENT_START, "Die Datei beginnt nicht mit XML" },
    { XML_ERR_DOCUMENT_EMPTY, "Es wurde ein Start-Tag erwartet, aber kein „<“ gefunden" },
    { XML_ERR_LT_REQUIRED, "Es wurde ein Start-Tag erwartet, aber kein „<“ gefunden" },
    { XML_ERR_DOCUMENT_END, "Nach dem Ende des Wurzelelements folgt weiterer Inhalt" },
    { XML_ERR_EXTRA_CONTENT, "Nach dem Ende des Wurzelelements folgt weiterer Inhalt" },
    { XML_ERR_GT_REQUIRED, "Ein Tag wird nicht mit „>“ geschlossen" },
    { XML_ERR_LTSLASH_REQUIRED, "Es wurde ein End-Tag „</…>“ erwartet" },
    { XML_ERR_TAG_NAME_MISMATCH, "Start-Tag und End-Tag eines Elements passen nicht zusammen" },
    { XML_ERR_TAG_NOT_FINISHED, "Die Datei endet, bevor alle Elemente geschlossen sind" },
    { XML_ERR_NOT_WELL_BALANCED, "Start-Tags und End-Tags passen nicht zusammen" },
    { XML_ERR_INVALID_CHAR, "Die Datei enthält ein Zeichen, das in XML nicht erlaubt ist" },
    { XML_ERR_INVALID_CHARREF, "Ein Zeichenverweis „&#…;“ ist ungültig" },
    { XML_ERR_INVALID_HEX_CHARREF, "Ein Zeichenverweis „&#x…;“ ist ungültig" },
    { XML_ERR_INVALID_DEC_CHARREF, "Ein Zeichenverweis „&#…;“ ist ungültig" },
    { XML_ERR_CHARREF_AT_EOF, "Die Datei endet in einem Zeichenverweis „&#…;“" },
    { XML_ERR_CHARREF_IN_PROLOG, "Vor dem Wurzelelement steht ein Zeichenverweis „&#…;“" },
    { XML_ERR_CHARREF_IN_EPILOG, "Nach dem Wurzelelement steht ein Zeichenverweis „&#…;“" },
    { XML_ERR_CHARREF_IN_DTD,
        "Die Dokumenttypdeklaration enthält einen Zeichenverweis „&#…;“ an falscher Stelle" },
    { XML_ERR_UNDECLARED_ENTITY,
        "Die Datei verweist auf eine unbekannte Entität; bekannt sind nur &amp; &lt; &gt; "
        "&quot; und &apos;" },
    { XML_WAR_UNDECLARED_ENTITY,
        "Die Datei verweist auf eine unbekannte Entität; bekannt sind nur &amp; &lt; &gt; "
        "&quot; und &apos;" },
    { XML_ERR_ENTITYREF_AT_EOF, "Die Datei endet in einem Verweis „&…;“" },
    { XML_ERR_ENTITYREF_IN_PROLOG, "Vor dem Wurzelelement steht ein Verweis „&…;“" },
    { XML_ERR_ENTITYREF_IN_EPILOG, "Nach dem Wurzelelement steht ein Verweis „&…;“" },
    { XML_ERR_ENTITYREF_IN_DTD,
        "Die Dokumenttypdeklaration enthält einen Verweis „&…;“ an falscher Stelle" },
    { XML_ERR_ENTITYREF_NO_NAME, "Nach einem „&“ fehlt der Name eines Verweises" },
    { XML_ERR_ENTITYREF_SEMICOL_MISSING, "Nach einem Verweis „&…“ fehlt das „;“" },
    { XML_ERR_PEREF_AT_EOF, "Die Datei endet in einem Parameterverweis „%…;“" },
    { XML_ERR_PEREF_IN_PROLOG, "Vor dem Wurzelelement steht ein Parameterverweis „%…;“" },
    { XML_ERR_PEREF_IN_EPILOG, "Nach dem Wurzelelement steht ein Parameterverweis „%…;“" },
    { XML_ERR_PEREF_IN_INT_SUBSET,
        "Die Dokumenttypdeklaration enthält einen Parameterverweis „%…;“ an falscher Stelle" },
    { XML_ERR_PEREF_NO_NAME, "Nach einem „%“ fehlt der Name eines Parameterverweises" },
    { XML_ERR_PEREF_SEMICOL_MISSING, "Nach einem Parameterverweis „%…“ fehlt das „;“" },
    { XML_ERR_ENTITY_PE_INTERNAL,
        "Die Dokumenttypdeklaration enthält einen Parameterverweis „%…;“ innerhalb einer "
        "Deklaration" },
    { XML_ERR_UNPARSED_ENTITY, "Die Datei verweist im Text auf eine nicht analysierte Entität" },
    { XML_ERR_ENTITY_IS_EXTERNAL, "Ein Attributwert verweist auf eine externe Entität" },
    { XML_ERR_ENTITY_IS_PARAMETER, "Ein Verweis „&…;“ nennt eine Parameter-Entität" },
    { XML_ERR_ENTITY_NOT_STARTED, "Der Wert einer Entität steht nicht in Anführungszeichen" },
    { XML_ERR_ENTITY_NOT_FINISHED, "Der Wert einer Entität wird nicht abgeschlossen" },
    { XML_ERR_ENTITY_CHAR_ERROR, "Der Wert einer Entität enthält ein unzulässiges Zeichen" },
    { XML_ERR_ENTITY_LOOP, "Eine Entität verweist auf sich selbst" },
    { XML_ERR_ENTITY_BOUNDARY,
        "Eine Entität endet mitten in einem Element oder einer Deklaration" },
    { XML_ERR_ENTITY_PROCESSING, "Eine Entität kann nicht verarbeitet werden" },
    { XML_WAR_ENTITY_REDEFINED, "Eine Entität ist zweimal deklariert" },
    { XML_ERR_EXT_ENTITY_STANDALONE,
        "Die Datei ist als eigenständig („standalone“) erklärt, verweist aber auf eine externe "
        "Entität" },
    { XML_ERR_NOT_STANDALONE,
        "Die Datei ist als eigenständig („standalone“) erklärt, braucht aber eine externe "
        "Dokumenttypdefinition" },
    { XML_ERR_LT_IN_ATTRIBUTE, "Ein Attributwert enthält ein „<“" },
    { XML_ERR_ATTRIBUTE_NOT_STARTED, "Ein Attributwert steht nicht in Anführungszeichen" },
    { XML_ERR_ATTRIBUTE_NOT_FINISHED, "Ein Attributwert wird nicht abgeschlossen" },
    { XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "Ein Attribut hat keinen Wert" },
    { XML_ERR_ATTRIBUTE_REDEFINED, "Ein Element trägt dasselbe Attribut zweimal" },
    { XML_ERR_SPACE_REQUIRED, "Ein Tag oder die XML-Deklaration ist fehlerhaft aufgebaut" },
    { XML_ERR_NAME_REQUIRED, "Hier fehlt ein gültiger Name, zum Beispiel nach „<“ oder „&“" },
    { XML_ERR_NMTOKEN_REQUIRED, "In einer Deklaration fehlt ein Namens-Token" },
    { XML_ERR_EQUAL_REQUIRED, "Hier fehlt ein „=“" },
    { XML_ERR_VALUE_REQUIRED, "In einer Deklaration fehlt ein Wert" },
    { XML_WAR_LANG_VALUE, "Ein Attribut „xml:lang“ hat einen ungültigen Wert" },
    { XML_WAR_SPACE_VALUE, "Ein Attribut „xml:space“ hat einen ungültigen Wert" },
    { XML_ERR_NS_DECL_ERROR, "Eine Namensraum-Deklaration ist fehlerhaft" },
    { XML_WAR_NS_URI, "Eine Namensraum-Deklaration nennt keinen gültigen URI" },
    { XML_WAR_NS_URI_RELATIVE, "Eine Namensraum-Deklaration nennt einen relativen URI" },
    { XML_WAR_NS_COLUMN, "Ein Name mit Namensraum-Präfix ist fehlerhaft aufgebaut" },
    // A late "<?xml …?>" or a processing instruction named "XML" in any case.
    { XML_ERR_RESERVED_XML_NAME,
        "Der Name „xml“ ist der XML-Deklaration am Anfang der Datei vorbehalten" },
    { XML_ERR_XMLDECL_NOT_STARTED, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_XMLDECL_NOT_FINISHED, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_VERSION_MISSING, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_UNKNOWN_VERSION, "Die XML-Deklaration nennt eine unbekannte XML-Version" },
    { XML_WAR_UNKNOWN_VERSION, "Die XML-Deklaration nennt eine unbekannte XML-Version" },
    { XML_ERR_VERSION_MISMATCH, "Eine eingebundene Entität nennt eine andere XML-Version" },
    { XML_ERR_STANDALONE_VALUE, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_STRING_NOT_STARTED, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_STRING_NOT_CLOSED, "Die XML-Deklaration ist fehlerhaft" },
    { XML_ERR_ENCODING_NAME, "Die XML-Deklaration nennt keine gültige Zeichenkodierung" },
    { XML_ERR_UNKNOWN_ENCODING, "Die Zeichenkodierung der Datei ist unbekannt" },
    { XML_ERR_UNSUPPORTED_ENCODING, "Die XML-Deklaration nennt eine unbekannte Zeichenkodierung" },
    { XML_ERR_MISSING_ENCODING,
        "Die Datei nennt keine Zeichenkodierung oder eine, die nicht zu ihr passt" },
    { XML_ERR_INVALID_ENCODING,
        "Die Datei passt nicht zu der Zeichenkodierung, die ihre XML-Deklaration nennt" },
    { XML_I18N_CONV_FAILED,
        "Die Datei enthält Bytes, die in der Zeichenkodierung ihrer XML-Deklaration ungültig "
        "sind" },
    { XML_IO_ENCODER,
        "Die Datei enthält Bytes, die in der Zeichenkodierung ihrer XML-Deklaration ungültig "
        "sind" },
    { XML_I18N_NO_NAME, "Die XML-Deklaration nennt keine gültige Zeichenkodierung" },
    { XML_I18N_NO_HANDLER, "Die XML-Deklaration nennt eine unbekannte Zeichenkodierung" },
    { XML_ERR_HYPHEN_IN_COMMENT, "Ein Kommentar enthält „--“" },
    { XML_ERR_COMMENT_NOT_FINISHED, "Ein Kommentar wird nicht abgeschlossen" },
    { XML_ERR_PI_NOT_STARTED, "Eine Verarbeitungsanweisung „<?…?>“ hat keinen Namen" },
    { XML_ERR_PI_NOT_FINISHED, "Eine Verarbeitungsanweisung „<?…?>“ wird nicht abgeschlossen" },
    { XML_WAR_CATALOG_PI, "Eine Verarbeitungsanweisung „<?oasis-xml-catalog …?>“ ist fehlerhaft" },
    { XML_ERR_CDATA_NOT_FINISHED, "Ein CDATA-Abschnitt wird nicht abgeschlossen" },
    { XML_ERR_MISPLACED_CDATA_END, "Der Text enthält „]]>“ außerhalb eines CDATA-Abschnitts" },
    { XML_ERR_DOCTYPE_NOT_FINISHED, "Die Dokumenttypdeklaration wird nicht abgeschlossen" },
    { XML_ERR_EXT_SUBSET_NOT_FINISHED,
        "Die externe Dokumenttypdefinition wird nicht abgeschlossen" },
    { XML_ERR_NO_DTD, "Die Datei hat keine Dokumenttypdefinition" },
    { XML_ERR_LITERAL_NOT_STARTED,
        "Eine System- oder Public-Kennung steht nicht in Anführungszeichen" },
    { XML_ERR_LITERAL_NOT_FINISHED, "Eine System- oder Public-Kennung wird nicht abgeschlossen" },
    { XML_ERR_URI_REQUIRED, "Nach „SYSTEM“ fehlt die System-Kennung" },
    { XML_ERR_PUBID_REQUIRED, "Nach „PUBLIC“ fehlt die Public-Kennung" },
    { XML_ERR_INVALID_URI, "Eine System-Kennung ist kein gültiger URI" },
    { XML_ERR_URI_FRAGMENT, "Eine System-Kennung enthält ein „#“" },
    { XML_ERR_NOTATION_NOT_STARTED, "Eine Notationsdeklaration „<!NOTATION …>“ ist fehlerhaft" },
    { XML_ERR_NOTATION_NOT_FINISHED,
        "Eine Notationsdeklaration „<!NOTATION …>“ wird nicht abgeschlossen" },
    { XML_ERR_NOTATION_PROCESSING, "Eine Notation kann nicht verarbeitet werden" },
    { XML_ERR_ATTLIST_NOT_STARTED,
        "Eine Attributlisten-Deklaration „<!ATTLIST …>“ ist fehlerhaft" },
    { XML_ERR_ATTLIST_NOT_FINISHED,
        "Eine Attributlisten-Deklaration „<!ATTLIST …>“ wird nicht abgeschlossen" },
    { XML_ERR_MIXED_NOT_STARTED,
        "Ein Inhaltsmodell mit „#PCDATA“ in einer Elementdeklaration ist fehlerhaft" },
    { XML_ERR_MIXED_NOT_FINISHED,
        "Ein Inhaltsmodell mit „#PCDATA“ in einer Elementdeklaration wird nicht abgeschlossen" },
    { XML_ERR_PCDATA_REQUIRED, "In einer Elementdeklaration fehlt „#PCDATA“" },
    { XML_ERR_ELEMCONTENT_NOT_STARTED,
        "Das Inhaltsmodell einer Elementdeklaration „<!ELEMENT …>“ ist fehlerhaft" },
    { XML_ERR_ELEMCONTENT_NOT_FINISHED,
        "Das Inhaltsmodell einer Elementdeklaration „<!ELEMENT …>“ wird nicht abgeschlossen" },
    { XML_ERR_SEPARATOR_REQUIRED,
        "Im Inhaltsmodell einer Elementdeklaration fehlt ein „,“ oder „|“" },
    { XML_ERR_CONDSEC_NOT_STARTED,
        "Ein bedingter Abschnitt „<![…[“ der Dokumenttypdefinition ist fehlerhaft" },
    { XML_ERR_CONDSEC_NOT_FINISHED,
        "Ein bedingter Abschnitt „<![…[“ der Dokumenttypdefinition wird nicht abgeschlossen" },
    { XML_ERR_CONDSEC_INVALID,
        "Ein bedingter Abschnitt „<![…[“ der Dokumenttypdefinition ist ungültig" },
    { XML_ERR_CONDSEC_INVALID_KEYWORD,
        "Ein bedingter Abschnitt „<![…[“ nennt weder INCLUDE noch IGNORE" },
};

// Errors that are no fault of the XML: the parser could not go on.
constexpr TParseCause ProcessingCauses[] = {
    { XML_ERR_INTERNAL_ERROR, "Der XML-Parser kann sie an dieser Stelle nicht weiterlesen" },
    { XML_ERR_NO_MEMORY, "Der Arbeitsspeicher reicht nicht aus" },
    { XML_ERR_NAME_TOO_LONG, "Ein Name darin ist länger als 50.000 Zeichen" },
    { XML_ERR_USER_STOP, "Das Lesen wurde abgebrochen" },
    { XML_I18N_EXCESS_HANDLER, "Der XML-Parser kann keine weitere Zeichenkodierung laden" },
    { XML_I18N_NO_OUTPUT, "Der XML-Parser kann die Zeichenkodierung nicht umwandeln" },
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
    throw EXMLParseError(
        ParseErrorMessage(AReport.Code, AReport.Message, AReport.Line, AReport.Column));
}

// No network, no DTD loading, no entity substitution; errors are taken from the report
// instead of being printed. Compact nodes only save memory.
constexpr int ParseOptions
    = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

// libxml2 hands blank text it takes for indentation here instead of to the tree, which saves
// memory on large files. After a comment, a processing instruction or CDATA it may be the
// blank between two words of a value ("a<!-- c --> <![CDATA[b]]>"): that stays text.
void KeepBlanksInValues(void* AContext, const xmlChar* AChars, int ALength)
{
    const xmlNode* Parent = static_cast<xmlParserCtxt*>(AContext)->node;
    const xmlNode* Last = Parent ? Parent->last : nullptr;
    if (Last
        && (Last->type == XML_COMMENT_NODE || Last->type == XML_PI_NODE
            || Last->type == XML_CDATA_SECTION_NODE))
        xmlSAX2Characters(AContext, AChars, ALength);
}

// libxml2 pulls the text from memory piece by piece. Given whole (xmlCtxtReadMemory), libxml2
// 2.9 would first copy all of it.
struct TMemoryReader {
    std::string_view Rest;

    static int Read(void* AContext, char* ABuffer, int ALength)
    {
        auto& Rest = static_cast<TMemoryReader*>(AContext)->Rest;
        const std::size_t N = std::min(Rest.size(), static_cast<std::size_t>(ALength));
        std::memcpy(ABuffer, Rest.data(), N);
        Rest.remove_prefix(N);
        return static_cast<int>(N);
    }
};

// No validation, no network, no DTD or external entity loading, no entity substitution; a
// document type declaration is refused before any of it is read. AUtf8: the text is read as
// UTF-8 whatever its XML declaration names.
TXmlDocument ParseXml(std::string_view AText, bool AUtf8)
{
    InitXmlOnce();
    TParseReport Report;
    TCtxtPtr Ctxt(xmlNewParserCtxt());
    if (!Ctxt || !Ctxt->sax)
        throw std::bad_alloc();
    Ctxt->_private = &Report;
    Ctxt->sax->internalSubset = StopAtDoctype;
    Ctxt->sax->ignorableWhitespace = KeepBlanksInValues;
    TMemoryReader Reader { AText };
    xmlDoc* Raw = xmlCtxtReadIO(Ctxt.get(), TMemoryReader::Read, nullptr, &Reader, nullptr,
        AUtf8 ? "UTF-8" : nullptr, ParseOptions | (AUtf8 ? XML_PARSE_IGNORE_ENC : 0));
    TXmlDocument Doc(Raw);
    if (Report.Doctype)
        throw EXMLParseError("Die Datei enthält eine Dokumenttypdeklaration (<!DOCTYPE …>). "
                             "XJustiz-Dateien haben keine; sie wird nicht verarbeitet.");
    if (!Raw || !Ctxt->wellFormed)
        ThrowParseError(Report);
    if (xmlNode* Root = xmlDocGetRootElement(Raw))
        NormaliseTexts(Root);
    return Doc;
}

// Only the program's own data is read from a file this way, the court list of well under a
// MB; the bound keeps a wrong file from filling the memory.
constexpr std::size_t MaxXmlFileBytes = std::size_t { 64 } * 1024 * 1024;

} // namespace

std::string ParseErrorMessage(int ACode, std::string_view AMessage, int ALine, int AColumn)
{
    std::string Where;
    if (ALine > 0)
        Where = " (Zeile " + std::to_string(ALine) + ", Spalte " + std::to_string(AColumn) + ")";
    if (ACode == XML_ERR_INTERNAL_ERROR && AMessage.starts_with("Excessive depth"))
        return "Die Datei ist kein wohlgeformtes XML: Die Elemente sind zu tief verschachtelt"
            + Where;
    // Limits are no fault of the XML; the text says which one was met.
    const std::string Limit = "Die Datei kann nicht verarbeitet werden: ";
    if (ACode != XML_ERR_NAME_TOO_LONG && IsSizeLimit(AMessage)) {
        const char* What = ACode == XML_ERR_COMMENT_NOT_FINISHED ? "Ein Kommentar"
            : ACode == XML_ERR_PI_NOT_FINISHED                   ? "Eine Verarbeitungsanweisung"
                                                                 : "Ein Text oder Wert";
        return Limit + What + " darin ist länger als 10 MB" + Where;
    }
    for (const TParseCause& Cause : ProcessingCauses)
        if (Cause.Code == ACode)
            return Limit + Cause.Text + Where;
    for (const TParseCause& Cause : ParseCauses)
        if (Cause.Code == ACode)
            return std::string("Die Datei ist kein wohlgeformtes XML: ") + Cause.Text + Where;
    // A code this program does not know (a later libxml2's) keeps libxml2's own words, after
    // a German sentence that says what failed.
    std::string Detail;
    for (const char C : AMessage)
        Detail += C == '\n' ? ' ' : C;
    while (!Detail.empty() && Detail.back() == ' ')
        Detail.pop_back();
    return "Die Datei ist kein wohlgeformtes XML" + Where
        + (Detail.empty() ? std::string() : " (" + Detail + ")");
}

TXmlDocument::TXmlDocument(_xmlDoc* ADoc)
    : FDoc(ADoc)
{
}

void TXmlDocument::TFree::operator()(_xmlDoc* ADoc) const { xmlFreeDoc(ADoc); }

TXmlNode TXmlDocument::DocumentElement() const
{
    return FDoc ? xmlDocGetRootElement(FDoc.get()) : nullptr;
}

TXmlDocument ParseXmlText(std::string_view AUtf8Text)
{
    CheckMarkup(AUtf8Text);
    return ParseXml(AUtf8Text, true);
}

TXmlDocument ParseXmlFile(const std::string& AFileName)
{
    return ParseXml(ReadFileBytes(AFileName, MaxXmlFileBytes), false);
}

bool IsElement(TXmlNode ANode) { return ANode && ANode->type == XML_ELEMENT_NODE; }

TXmlNode ParentNode(TXmlNode ANode) { return ANode ? ANode->parent : nullptr; }

TXmlNode FirstChildNode(TXmlNode ANode) { return ANode ? ANode->children : nullptr; }

TXmlNode NextSiblingNode(TXmlNode ANode) { return ANode ? ANode->next : nullptr; }

TXmlNode FirstElementChild(TXmlNode ANode)
{
    TXmlNode Child = FirstChildNode(ANode);
    while (Child && !IsElement(Child))
        Child = Child->next;
    return Child;
}

TXmlNode NextElementSibling(TXmlNode ANode)
{
    TXmlNode Sibling = NextSiblingNode(ANode);
    while (Sibling && !IsElement(Sibling))
        Sibling = Sibling->next;
    return Sibling;
}

TXmlNode NextElementInTree(TXmlNode ANode, TXmlNode ARoot, bool ADescend)
{
    if (!ANode)
        return nullptr;
    if (ADescend)
        if (TXmlNode Child = FirstElementChild(ANode))
            return Child;
    while (ANode != ARoot) {
        if (TXmlNode Sibling = NextElementSibling(ANode))
            return Sibling;
        ANode = ANode->parent;
    }
    return nullptr;
}

std::string_view NameOf(TXmlNode ANode) { return ANode && ANode->name ? AsChars(ANode->name) : ""; }

std::string_view PrefixOf(TXmlNode ANode)
{
    return ANode && ANode->ns && ANode->ns->prefix ? AsChars(ANode->ns->prefix) : "";
}

std::string_view NamespaceOf(TXmlNode ANode)
{
    return ANode && ANode->ns && ANode->ns->href ? AsChars(ANode->ns->href) : "";
}

std::string QualifiedNameOf(TXmlNode ANode)
{
    const std::string_view Prefix = PrefixOf(ANode);
    std::string Name;
    if (!Prefix.empty()) {
        Name = Prefix;
        Name += ':';
    }
    Name += NameOf(ANode);
    return Name;
}

std::string ElementText(TXmlNode ANode) { return std::string(ElementTextView(ANode)); }

std::string_view ElementTextView(TXmlNode ANode)
{
    if (!ANode)
        return {};
    // The parse has left at most one text or CDATA node in an element without child elements.
    std::string_view Text;
    for (const xmlNode* Child = ANode->children; Child; Child = Child->next) {
        if (Child->type == XML_ELEMENT_NODE)
            throw EXMLDocError("Das Element \u201E" + QualifiedNameOf(ANode)
                + "\u201C enthält weitere Elemente statt eines Textes.");
        if (IsTextOrCdata(Child))
            Text = ContentOf(Child);
    }
    return Text;
}

std::optional<std::string> AttributeValue(TXmlNode ANode, const char* AName)
{
    if (!ANode)
        return std::nullopt;
    for (const xmlAttr* Attr = ANode->properties; Attr; Attr = Attr->next) {
        if (Attr->ns || std::string_view(AsChars(Attr->name)) != AName)
            continue;
        // A value without entity references is one text node: no copy of libxml2's needed.
        const xmlNode* Child = Attr->children;
        if (!Child)
            return std::string();
        if (!Child->next && Child->type == XML_TEXT_NODE)
            return std::string(Child->content ? AsChars(Child->content) : "");
        xmlChar* Value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(Attr));
        std::string Result = Value ? AsChars(Value) : "";
        xmlFree(Value);
        return Result;
    }
    return std::nullopt;
}
