// Internal to the PDF unit and its tests: partners as display texts, courts named from the
// court code list installed beside the program.
#pragma once

#include "uEEBTypes.h"

#include <array>
#include <string>
#include <vector>

// The display text of a partner; for a court its name from the installed code list.
// Fails only as FindCodeListValue does.
std::string PartnerToText(const TEEBPartner& APartner);

// The display texts of both partners of a message, with one reading of the court list for
// both: the same texts and errors as PartnerToText of each, in that order.
std::array<std::string, 2> PartnerTexts(
    const TEEBPartner& AAbsender, const TEEBPartner& AEmpfaenger);

// The resource folder beside the running program's folder: <program folder>/../Resources.
std::string GetAppResourcePath();

// The "wert" of the first row of a genericode list whose "code" equals ACode (ASCII case
// ignored), or "" for a blank argument, a missing file or no such row. Throws
// EFileError/EXMLParseError for an unreadable or malformed file, their message naming the
// court list and its path, and EXMLDocError for a code or name that is not plain text.
std::string FindCodeListValue(const std::string& ACodeListFile, const std::string& ACode);

// FindCodeListValue for several codes with one reading of the list: the rows are read up to
// the first match of the last code found, so a row that is not plain text fails exactly when
// one of the single lookups would.
std::vector<std::string> FindCodeListValues(
    const std::string& ACodeListFile, const std::vector<std::string>& ACodes);
