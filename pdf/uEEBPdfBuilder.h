// Acknowledgement PDF: a minimal one-page PDF 1.4 writer, the layout of the
// acknowledgement summary on it, and the court code-list lookup for partner names.
#pragma once

#include "uEEBService.h"

#include <string>
#include <vector>

// One A4 page with Helvetica (F1) and Helvetica-Bold (F2), text lines and stroked boxes.
// Nothing touches the disk before SaveToFile.
class TSimplePdf {
public:
    // Appends a text line in F1 with its baseline at (AX, AY), then lowers AY by ASize + 5.
    void AddLine(double& AY, double AX, const std::string& AText, int ASize);
    // As AddLine, in F2.
    void AddBoldLine(double& AY, double AX, const std::string& AText, int ASize);
    // Appends a stroked rectangle with lower-left corner (X, Y), width W and height H.
    void AddBox(double X, double Y, double W, double H);
    // The bytes of the whole file; the writer stays as it is.
    std::string FileBytes() const;
    // Writes FileBytes atomically, creating missing folders; throws EFileError.
    void SaveToFile(const std::string& AFileName);

private:
    void AddTextLine(const char* AFont, double& AY, double AX, const std::string& AText, int ASize);

    std::vector<std::string> FPagesContent;
};

// Fixed point with two decimals and a point, whatever the locale: 50 gives "50.00".
std::string PdfNum(double AValue);

// Doubles backslashes, then escapes "(" and ")"; nothing else changes.
std::string EscapePdfString(const std::string& AText);

// The body of a line's PDF literal string.
std::string PdfText(const std::string& AText);

// The clock reading and the hour/minute separator shown in the footer.
struct TPdfFooterTime {
    TDateTime Now {};
    std::string TimeSeparator = ":";
};

class TEEBPdfBuilder {
public:
    TEEBPdfBuilder() = delete;

    // Lays out the acknowledgement page and writes it to AOutputPdfFile. Throws Exception
    // for a blank path; code-list and file errors pass through, and a PDF already at the
    // path is then left as it was.
    static void BuildPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
        const std::string& AOutputPdfFile);

    // As above with the footer's time given instead of read from the clock and locale.
    static void BuildPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
        const std::string& AOutputPdfFile, const TPdfFooterTime& AFooter);

    // The bytes of the file BuildPdf writes, for a caller that writes it together with others.
    static std::string BuildPdfBytes(const TEEBRequestData& AData,
        const TEEBCreateOptions& AOptions, const TPdfFooterTime& AFooter);
};

// The current local time and the user's LC_TIME time separator (":" when unknown).
TPdfFooterTime CurrentFooterTime();

// The text between the hour and the minute in a strftime time format such as "%H.%M.%S"
// or "%T"; ":" when the format has none.
std::string TimeSeparatorOfFormat(const std::string& ATimeFormat);

// "2024-03-05..." gives "05.03.2024"; any other text comes back unchanged. Never fails.
std::string IsoDateToGermanDate(const std::string& AValue);

// "2024-03-05T10:15:00Z" gives "05.03.2024, 10:15 Uhr"; shorter texts give the date alone
// or come back unchanged. Never fails.
std::string IsoDateTimeToGermanDateTime(const std::string& AValue);

// The display text of a partner; for a court its name from the installed code list.
// Fails only as FindCodeListValue does.
std::string PartnerToText(const TEEBPartner& APartner);

// The resource folder beside the running program's folder: <program folder>/../Resources.
// Throws std::filesystem::filesystem_error when the current folder cannot be read.
std::string GetAppResourcePath();

// The "wert" of the first row of a genericode list whose "code" equals ACode (ASCII case
// ignored), or "" for a blank argument, a missing file or no such row. Throws
// EFileError/EXMLParseError for an unreadable or malformed file, their message naming the
// court list and its path, and EXMLDocError for a code or name that is not plain text.
std::string FindCodeListValue(const std::string& ACodeListFile, const std::string& ACode);
