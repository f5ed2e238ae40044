// Internal to the message service and its tests: reading the incoming message, and the
// navigation by local element name it is built on.
#pragma once

#include "uEEBTypes.h"
#include "uEEBXml.h"

#include <string>
#include <string_view>
#include <vector>

// Reads the incoming message whole and checks it before it is parsed. Throws EEEBServiceError
// for a refused input; file, decoder and XML errors pass through.
TEEBRequestData LoadRequestDataFromFile(const std::string& AFileName);

// --- Navigation by local name ("tns:absender.gericht" has the local name "gericht").

std::string LocalNameOf(TXmlNode ANode);
TXmlNode FindDirectChildByLocalName(TXmlNode ANode, std::string_view AName);
// Pre-order search that includes the start node.
TXmlNode FindNodeByLocalName(TXmlNode AStart, std::string_view AName);
std::string TextOfNode(TXmlNode ANode);
std::string ChildTextByLocalName(TXmlNode AStart, std::string_view AName);
std::string CodeOrTextByLocalName(TXmlNode AStart, std::string_view AName);
// Whether the first "ruecksendungEEB.erforderlich" at or below ANode reads "true" or "1": the
// flag of one report element.
bool IsEEBRequiredNode(TXmlNode ANode);
// Whether any "ruecksendungEEB.erforderlich" at or below ANode reads "true" or "1": a message
// asks for the eEB when one of its documents does.
bool HasEEBRequired(TXmlNode ANode);
// As HasEEBRequired, for the flag as XJustiz 2.x spells it: "ruecksendung_EEB_erforderlich".
bool HasEEBRequiredXJustiz2(TXmlNode ANode);

// --- Reader helpers.

TEEBPartner ReadPartnerFromChoice(TXmlNode AStart, std::string_view AChoiceName);
// Appends the flagged report elements below ANode in document order; one walk of the tree,
// however deeply they nest.
void CollectReportItems(TXmlNode ANode, std::vector<TEEBReportItem>& AItems);
// Names and classes inside "xjustiz.fachspezifischeDaten" are sought without entering the
// report elements nested there, which read their own.
TEEBReportItem ReadReportItemFromSgo(TXmlNode AElement);
