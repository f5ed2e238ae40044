// Reading the incoming message into TEEBRequestData: elements are found by their local
// name, whatever prefix and namespace the sender used.
#include "uEEBReader.h"

#include "uEEBFiles.h"
#include "uEEBText.h"

#include <vector>

namespace {

// A name without one leading "absender." or "empfaenger." (ASCII case ignored).
std::string_view WithoutPartnerWord(std::string_view AName)
{
    for (const std::string_view Word : { "absender.", "empfaenger." })
        if (AName.size() >= Word.size() && SameText(AName.substr(0, Word.size()), Word))
            return AName.substr(Word.size());
    return AName;
}

// Local name without allocation; a view into the node's name.
std::string_view LocalNameView(TXmlNode ANode)
{
    std::string_view Name = NameOf(ANode);
    if (PrefixOf(ANode).empty()) {
        // An undeclared prefix stays part of libxml2's name: drop it here.
        const auto Colon = Name.find(':');
        if (Colon != std::string_view::npos)
            Name.remove_prefix(Colon + 1);
    }
    return WithoutPartnerWord(Name);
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

namespace {

// The text of ANode's direct child "code" when it has one, else its own text.
std::string CodeOrTextOf(TXmlNode ANode)
{
    TXmlNode Code = FindDirectChildByLocalName(ANode, "code");
    return TextOfNode(Code ? Code : ANode);
}

} // namespace

std::string CodeOrTextByLocalName(TXmlNode AStart, std::string_view AName)
{
    return CodeOrTextOf(FindNodeByLocalName(AStart, AName));
}

namespace {

bool IsYes(TXmlNode AFlag)
{
    const std::string Flag = LowerAscii(TextOfNode(AFlag));
    return Flag == "true" || Flag == "1";
}

// Whether any element named AFlagName at or below ANode reads yes; the walk ends at the first.
bool AnyFlagSaysYes(TXmlNode ANode, std::string_view AFlagName)
{
    for (TXmlNode Node = ANode; Node; Node = NextElementInTree(Node, ANode))
        if (SameText(LocalNameView(Node), AFlagName) && IsYes(Node))
            return true;
    return false;
}

} // namespace

bool IsEEBRequiredNode(TXmlNode ANode)
{
    return IsYes(FindNodeByLocalName(ANode, "ruecksendungEEB.erforderlich"));
}

bool HasEEBRequired(TXmlNode ANode)
{
    return AnyFlagSaysYes(ANode, "ruecksendungEEB.erforderlich");
}

bool HasEEBRequiredXJustiz2(TXmlNode ANode)
{
    return AnyFlagSaysYes(ANode, "ruecksendung_EEB_erforderlich");
}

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
    Partner.Value = CodeOrTextOf(Element);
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
        Node = NextElementInTree(Node, AStart, Node == AStart || !IsReportElement(Name));
    }
    return nullptr;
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
                Node = ParentNode(Node);
        }
        Node = Next;
    }
    // Each listed element's texts are read in turn, in document order, as its own searches
    // would read them: an element text error is the one those searches meet first.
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

namespace {

// Real requests are a few MB; the bound keeps a wrongly chosen file from filling the memory.
constexpr std::size_t MaxRequestBytes = std::size_t { 256 } * 1024 * 1024;

// From XJustiz 3.6 on the header holds absender/empfaenger blocks instead of the
// auswahl_* choices and aktenzeichen.* fields. These are read only where the older
// form is absent, so a message that has both is read by its older fields.
TXmlNode HeaderBlock(TXmlNode AHeader, std::string_view AName)
{
    return FindDirectChildByLocalName(AHeader, AName);
}

TEEBPartner ReadPartner(TXmlNode AHeader, std::string_view AChoiceName, std::string_view ABlockName)
{
    if (FirstElementChild(FindNodeByLocalName(AHeader, AChoiceName)))
        return ReadPartnerFromChoice(AHeader, AChoiceName);
    // A missing block gives the empty partner.
    return ReadPartnerFromChoice(HeaderBlock(AHeader, ABlockName), "auswahl_kommunikationspartner");
}

std::string ReadAktenzeichen(TXmlNode AHeader, std::string_view AName, TXmlNode AFallback)
{
    if (TXmlNode Found = FindNodeByLocalName(AHeader, AName))
        return TextOfNode(Found);
    return TextOfNode(AFallback);
}

// Whether the message says it is of XJustiz 2.x: the "xjustizVersion" of its header (3.x) or
// of its "grunddaten" (2.x) reads 2 or begins with "2.".
bool DeclaresXJustiz2(TXmlNode ARoot, TXmlNode AHeader)
{
    for (TXmlNode Node : { AHeader, FindNodeByLocalName(ARoot, "grunddaten") }) {
        const std::string Version = Trim(AttributeValue(Node, "xjustizVersion").value_or(""));
        if (Version == "2" || Version.starts_with("2."))
            return true;
    }
    return false;
}

// The request file read whole and checked before it is parsed, so that the checks come in this
// order: its size, its encoding and characters, blank text, the markup (ParseXmlText watches it
// first), and only then the XML. The bytes go once the tree is built.
TXmlDocument ReadRequest(const std::string& AFileName)
{
    std::string Bytes;
    switch (ReadRegularFile(AFileName, MaxRequestBytes, Bytes)) {
    case roRead: break;
    case roMissing: throw EEEBServiceError("XJustiz-Datei nicht gefunden: " + AFileName);
    case roNotAFile:
        throw EEEBServiceError("Die XJustiz-Datei \u201E" + AFileName + "\u201C ist keine Datei.");
    case roTooLarge:
        throw EEEBServiceError("Die XJustiz-Datei ist größer als 256 MB und wird nicht gelesen. "
                               "Eingehende Nachrichten sind höchstens wenige MB groß.");
    }
    const std::string_view Decoded = DecodeUtf8Strict(Bytes);
    if (IsBlank(Decoded))
        throw EEEBServiceError("Die XJustiz-Datei ist leer.");
    // libxml2 counts lines by LF only; with the line ends XML reads as such (CR LF, a lone CR)
    // turned into LF first, its errors name the true line. The values stay as XML reads them.
    char* Text = Bytes.data() + (Decoded.data() - Bytes.data());
    return ParseXmlText({ Text, ToLineFeeds({ Text, Decoded.size() }) });
}

} // namespace

TEEBRequestData LoadRequestDataFromFile(const std::string& AFileName)
{
    TEEBRequestData Data;
    if (IsBlank(AFileName))
        throw EEEBServiceError("Keine Eingabedatei übergeben.");

    const TXmlDocument Doc = ReadRequest(AFileName);
    TXmlNode Root = Doc.DocumentElement();
    if (!Root)
        throw EEEBServiceError("Die XJustiz-Datei enthält kein Root-Element.");
    // A flag in the spelling of XJustiz 2.x asks for an eEB too, but such a message cannot be
    // answered in the form of 3.x that the court expects back.
    const bool Asked = HasEEBRequired(Root);
    if (!Asked && !HasEEBRequiredXJustiz2(Root))
        throw EEEBServiceError(
            "Für diese Nachricht ist kein elektronisches Empfangsbekenntnis angefordert.");
    TXmlNode Header = FindNodeByLocalName(Root, "nachrichtenkopf");
    if (!Asked || DeclaresXJustiz2(Root, Header))
        throw EEEBServiceError(
            "Diese Nachricht folgt XJustiz 2.x. Zemro eEB beantwortet Nachrichten ab XJustiz 3.x; "
            "bitte fordern Sie die Nachricht beim Gericht neu an.");
    if (!Header)
        throw EEEBServiceError("XJustiz-Nachrichtenkopf nicht gefunden.");

    Data.ErstellungszeitpunktHin = ChildTextByLocalName(Header, "erstellungszeitpunkt");
    Data.Kurzrubrum = ChildTextByLocalName(Root, "kurzrubrum");
    CollectReportItems(Root, Data.ReportItems);
    Data.OriginalOwnMessageID = ChildTextByLocalName(Header, "eigeneNachrichtenID");
    Data.AktenzeichenAbsenderHin = ReadAktenzeichen(Header, "aktenzeichen.absender",
        FindDirectChildByLocalName(HeaderBlock(Header, "absender"), "aktenzeichen"));
    Data.AktenzeichenEmpfaengerHin = ReadAktenzeichen(Header, "aktenzeichen.empfaenger",
        FindNodeByLocalName(HeaderBlock(Header, "empfaenger"), "aktenzeichen.freitext"));
    Data.AbsenderHin = ReadPartner(Header, "auswahl_absender", "absender");
    Data.EmpfaengerHin = ReadPartner(Header, "auswahl_empfaenger", "empfaenger");

    if (IsBlank(Data.OriginalOwnMessageID))
        throw EEEBServiceError("Die ursprüngliche eigeneNachrichtenID fehlt im hinlaufenden eEB.");
    return Data;
}
