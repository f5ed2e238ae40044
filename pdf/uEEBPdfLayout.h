// Internal to the PDF unit and its tests: the acknowledgement page with a given footer time,
// and the date texts on it.
#pragma once

#include "uEEBTypes.h"

#include <string>

// The clock reading and the hour/minute separator shown in the footer.
struct TPdfFooterTime {
    TDateTime Now {};
    std::string TimeSeparator = ":";
};

// The current local time and the user's LC_TIME time separator (":" when unknown).
TPdfFooterTime CurrentFooterTime();

// The bytes of the acknowledgement PDF, with the footer's time given.
std::string AcknowledgementPdfBytes(
    const TEEBRequestData& AData, const TEEBCreateOptions& AOptions, const TPdfFooterTime& AFooter);

// TEEBPdfBuilder::BuildPdf with the footer's time given.
void WriteAcknowledgementPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const std::string& AOutputPdfFile, const TPdfFooterTime& AFooter);

// The text between the hour and the minute in a strftime time format such as "%H.%M.%S"
// or "%T"; ":" when the format has none.
std::string TimeSeparatorOfFormat(const std::string& ATimeFormat);

// "2024-03-05..." gives "05.03.2024"; any other text comes back unchanged. Never fails.
std::string IsoDateToGermanDate(const std::string& AValue);

// "2024-03-05T10:15:00Z" gives "05.03.2024, 10:15 Uhr"; shorter texts give the date alone
// or come back unchanged. Never fails.
std::string IsoDateTimeToGermanDateTime(const std::string& AValue);
