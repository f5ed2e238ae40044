// Reading the incoming message into TEEBRequestData.
#include "uEEBService.h"
#include "uEEBText.h"
#include "uEEBXml.h"

namespace {

// Real requests are a few MB; the bound keeps a wrongly chosen file from filling the memory.
constexpr std::size_t MaxRequestBytes = 256 * 1024 * 1024;

// From XJustiz 3.6 on the header holds absender/empfaenger blocks instead of the
// auswahl_* choices and aktenzeichen.* fields. These are read only where the older
// form is absent, so older messages read exactly as before.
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

} // namespace

TEEBRequestData LoadRequestDataFromFile(const std::string& AFileName)
{
    TEEBRequestData Data;
    if (IsBlank(AFileName))
        throw EEEBServiceError("Keine Eingabedatei übergeben.");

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
    const std::string_view Text = DecodeUtf8Strict(Bytes);
    if (IsBlank(Text))
        throw EEEBServiceError("Die XJustiz-Datei ist leer.");

    const TXmlDocument Doc = ParseXmlText(Text);
    TXmlNode Root = Doc.DocumentElement();
    if (!Root)
        throw EEEBServiceError("Die XJustiz-Datei enthält kein Root-Element.");
    if (!HasEEBRequired(Root))
        throw EEEBServiceError(
            "Für diese Nachricht ist kein elektronisches Empfangsbekenntnis angefordert.");
    TXmlNode Header = FindNodeByLocalName(Root, "nachrichtenkopf");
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
