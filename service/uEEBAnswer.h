// Internal to the message service and its tests: the returning eEB message, written line by
// line from fixed texts and checked, escaped values.
#pragma once

#include "uEEBTypes.h"

#include <chrono>
#include <string>
#include <string_view>

// The whole returning eEB message, every line ended by LF. Throws EEEBServiceError for a
// refused rejection, a receipt date before the year 1 or after today's local date, and a value
// copied from the incoming message that the schema would refuse at its place in the answer or
// that leaves the answer without a sender or recipient (no partner, an empty code or name).
std::string BuildResponseXml362(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions);

// As above, with the new message id and the creation time given instead of made.
std::string BuildResponseXml362(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const std::string& ANewId, std::chrono::sys_time<std::chrono::milliseconds> ACreated);

// Appends the one or three lines of a partner, each prefixed with AIndent. A pension body
// always carries list version "2.0", the only one the schema allows.
void AppendPartnerXml(
    std::string& ABuilder, const std::string& AIndent, const TEEBPartner& APartner);

// Escapes & < > " ' for XML text and attribute values, and a carriage return as "&#13;",
// which a parser would otherwise turn into a line feed.
std::string XmlEscape(const std::string& AText);

// Free text for a "sonstige" partner: every run of white space that holds a tab, CR, LF,
// U+0085, U+2028 or U+2029 becomes one blank, and blanks at both ends go.
std::string SingleLinePartnerText(std::string_view AText);

// A fresh random (version 4) UUID, 36 lower-case characters without braces.
std::string NeueNachrichtenID();

// "2022-08-15T07:30:05.042Z" for a time that is already UTC.
std::string FormatIsoDateTimeUTC(std::chrono::sys_time<std::chrono::milliseconds> AUtc);

// "2022-08-15": the calendar date; the time of day is dropped.
std::string FormatIsoDate(TDateTime ADate);
