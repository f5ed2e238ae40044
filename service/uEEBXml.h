// The XML layer: safe libxml2 parsing behind a small RAII handle, the element-text
// rule, and navigation of a parsed message by local element name.
#pragma once

#include "uEEBService.h"

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Node handle: an element of a parsed document, or nullptr for none.
using TXmlNode = const xmlNode*;

// Owns one parsed document.
class TXmlDocument {
public:
    explicit TXmlDocument(xmlDoc* ADoc)
        : FDoc(ADoc)
    {
    }
    // The root element, or nullptr.
    TXmlNode DocumentElement() const;

private:
    struct TFree {
        void operator()(xmlDoc* ADoc) const { xmlFreeDoc(ADoc); }
    };
    std::unique_ptr<xmlDoc, TFree> FDoc;
};

// Control white space, U+0085 and the separators (Zs, Zl, Zp) of Unicode.
bool IsUnicodeWhiteSpace(char32_t C);

// Parses UTF-8 text (any encoding declaration is ignored). No validation, no network,
// no DTD or external entity loading, no entity substitution; a document type declaration
// is refused before any of it is read. CDATA, comments and processing instructions stay
// nodes. Each text node is then trimmed of Unicode white space at both ends and dropped
// when emptied; CDATA is left alone. Nesting beyond the parser's depth limit, and a value
// over its size limit (10 MB), are parse errors. libxml2 prints nothing. Throws
// EXMLParseError with a German cause, line and column.
TXmlDocument ParseXmlText(std::string_view AUtf8Text);

// As ParseXmlText, for a file in the encoding it declares.
// Throws EFileError when it cannot be read, EXMLParseError when it is not well-formed.
TXmlDocument ParseXmlFile(const std::string& AFileName);

// Qualified name as written: "prefix:name" or "name".
std::string QualifiedNameOf(TXmlNode ANode);

// The element's text: empty without children, the value of a single text or CDATA
// child; anything else throws EXMLDocError naming the element's qualified name.
std::string ElementText(TXmlNode ANode);

// Value of the unprefixed attribute of exactly this name (case-sensitive), if present.
std::optional<std::string> AttributeValue(TXmlNode ANode, const char* AName);

// --- Navigation by local name ("tns:absender.gericht" has the local name "gericht").

std::string LocalNameOf(TXmlNode ANode);
TXmlNode FirstElementChild(TXmlNode ANode);
TXmlNode FindDirectChildByLocalName(TXmlNode ANode, std::string_view AName);
// Pre-order search that includes the start node.
TXmlNode FindNodeByLocalName(TXmlNode AStart, std::string_view AName);
std::string TextOfNode(TXmlNode ANode);
std::string ChildTextByLocalName(TXmlNode AStart, std::string_view AName);
std::string CodeOrTextByLocalName(TXmlNode AStart, std::string_view AName);
// Whether the first "ruecksendungEEB.erforderlich" at or below ANode reads "true" or "1".
bool IsEEBRequiredNode(TXmlNode ANode);
bool HasEEBRequired(TXmlNode ANode);

// --- Reader helpers.

TEEBPartner ReadPartnerFromChoice(TXmlNode AStart, std::string_view AChoiceName);
// Appends the flagged report elements below ANode in document order; one walk of the tree,
// however deeply they nest.
void CollectReportItems(TXmlNode ANode, std::vector<TEEBReportItem>& AItems);
// Names and classes inside "xjustiz.fachspezifischeDaten" are sought without entering the
// report elements nested there, which read their own.
TEEBReportItem ReadReportItemFromSgo(TXmlNode AElement);
