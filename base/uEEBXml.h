// The XML layer: safe libxml2 parsing behind a small RAII handle, German parse errors, the
// element-text rule, and the few node operations the readers above need. libxml2 itself
// stays inside this layer.
#pragma once

#include "uEEBTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

// A node of a parsed document, or nullptr for none.
using TXmlNode = const _xmlNode*;

// Owns one parsed document.
class TXmlDocument {
public:
    explicit TXmlDocument(_xmlDoc* ADoc);
    // The root element, or nullptr.
    TXmlNode DocumentElement() const;

private:
    struct TFree {
        void operator()(_xmlDoc* ADoc) const;
    };
    std::unique_ptr<_xmlDoc, TFree> FDoc;
};

// Parses UTF-8 text held in memory (any encoding declaration is ignored). Markup that libxml2
// would take minutes over is refused before the parse (see uEEBMarkupGuard.h). No validation,
// no network, no DTD or external entity loading, no entity substitution; a document type
// declaration is refused before any of it is read. An element without child elements is then
// left with at most one text node holding its text (see ElementText); its comments and
// processing instructions go. In an element with child elements, comments, processing
// instructions and CDATA stay nodes, and each text node is trimmed of Unicode white space at
// both ends and dropped when emptied. Nesting beyond the parser's depth limit, and a value over
// its size limit (10 MB), are parse errors. libxml2 prints nothing. Throws EXMLParseError with
// a German cause, line and column.
TXmlDocument ParseXmlText(std::string_view AUtf8Text);

// As ParseXmlText, for a file in the encoding it declares, read whole (at most 64 MB), without
// the markup watch: for the program's own data. Throws EFileError when it cannot be read.
TXmlDocument ParseXmlFile(const std::string& AFileName);

// The German message the parse throws for libxml2's error ACode, which libxml2 words as
// AMessage, at ALine and AColumn (no place for a line of 0). Every code of libxml2's parser
// and encoding conversion has a German cause; only an unknown code keeps libxml2's words.
std::string ParseErrorMessage(int ACode, std::string_view AMessage, int ALine, int AColumn);

// --- Nodes. Every function takes nullptr and then gives nullptr, "" or false.

bool IsElement(TXmlNode ANode);
TXmlNode ParentNode(TXmlNode ANode);
// The first child node of any kind, and the next sibling of any kind.
TXmlNode FirstChildNode(TXmlNode ANode);
TXmlNode NextSiblingNode(TXmlNode ANode);
// The first child element, and the next sibling element.
TXmlNode FirstElementChild(TXmlNode ANode);
TXmlNode NextElementSibling(TXmlNode ANode);
// The next element after ANode in document order that lies within ARoot's subtree; with
// ADescend false, ANode's own children are passed over.
TXmlNode NextElementInTree(TXmlNode ANode, TXmlNode ARoot, bool ADescend = true);

// The element's name as parsed: without a declared namespace prefix; an undeclared prefix
// stays part of it ("x:name").
std::string_view NameOf(TXmlNode ANode);
// The declared namespace prefix, "" without one.
std::string_view PrefixOf(TXmlNode ANode);
// The namespace name (URI), "" for none.
std::string_view NamespaceOf(TXmlNode ANode);
// Qualified name as written: "prefix:name" or "name".
std::string QualifiedNameOf(TXmlNode ANode);

// The element's text: its text and CDATA in document order, without comments and processing
// instructions; Unicode white space at both ends of the whole goes where it stands in text,
// not in CDATA. An element with child elements throws EXMLDocError naming it by its
// qualified name.
std::string ElementText(TXmlNode ANode);
// As ElementText, without a copy: valid while the document lives.
std::string_view ElementTextView(TXmlNode ANode);

// Value of the unprefixed attribute of exactly this name (case-sensitive), if present.
std::optional<std::string> AttributeValue(TXmlNode ANode, const char* AName);
