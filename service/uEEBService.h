// eEB message service: reads an incoming XJustiz message that asks for an
// electronic acknowledgement of receipt and writes the returning eEB message.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The general error type; its message is German text for the user.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refusals of the message service.
class EEEBServiceError : public Exception {
public:
    using Exception::Exception;
};

// Errors of the file layer (open, read, write, rename).
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// Bytes that are not valid UTF-8.
class EEncodingError : public Exception {
public:
    using Exception::Exception;
};

// Text that is not well-formed XML.
class EXMLParseError : public Exception {
public:
    using Exception::Exception;
};

// An element whose text is read holds more than one text or CDATA node.
class EXMLDocError : public Exception {
public:
    using Exception::Exception;
};

// A local date and time; the message uses its calendar date only.
using TDateTime = std::chrono::local_time<std::chrono::milliseconds>;

enum TEEBPartnerKind : std::uint8_t {
    epSonstige,
    epGericht,
    epRvTraeger,
    epFinanzbehoerde,
    epPolizeibehoerde
};

// One communication partner: a coded court, pension, tax or police authority, or free text.
struct TEEBPartner {
    TEEBPartnerKind Kind = epSonstige;
    std::string Value;
    std::string ListVersionID;
    bool operator==(const TEEBPartner&) const = default;
};

// One court file, part file or document for which the acknowledgement is asked.
struct TEEBReportItem {
    std::string Nr;
    std::string Typ;
    std::string DatumDesSchreibens;
    std::string Anzeigename;
    bool operator==(const TEEBReportItem&) const = default;
};

// What is read from the incoming message. All text is UTF-8.
struct TEEBRequestData {
    std::string OriginalOwnMessageID;
    std::string AktenzeichenAbsenderHin;
    std::string AktenzeichenEmpfaengerHin;
    TEEBPartner AbsenderHin;
    TEEBPartner EmpfaengerHin;
    std::string Kurzrubrum;
    std::string ErstellungszeitpunktHin;
    std::vector<TEEBReportItem> ReportItems;
};

// The user's decision.
struct TEEBCreateOptions {
    bool Accepted = true;
    TDateTime ReceiptDate {};
    std::string RejectionCode = "1";
    std::string RejectionText;
    bool DeviatingRecipient = false;
    bool CreatePdf = true;

    // Accepted, today's local date at midnight, code "1", no text, not deviating, PDF on.
    static TEEBCreateOptions Default();
};

class TEEBService {
public:
    TEEBService() = delete;

    // Reads the incoming message, writes the answer to AOutputXmlFile and, when
    // AOptions.CreatePdf is set, the PDF to AOutputPdfFile. Throws on every failure. Both
    // files are built in memory and replaced together (the PDF first, the answer last), so a
    // failure before the renames leaves both existing files as they were. An output that is
    // the input file, or a PDF that would be the answer's own file, is refused.
    static void CreateResponseFile(const std::string& AInputXJustizFile,
        const std::string& AOutputXmlFile, const std::string& AOutputPdfFile,
        const TEEBCreateOptions& AOptions);
};

// Reads and checks the incoming message. Throws EEEBServiceError for a refused
// input; file, decoder and XML errors pass through.
TEEBRequestData LoadRequestDataFromFile(const std::string& AFileName);

// The whole returning eEB message, every line ended by LF. Throws EEEBServiceError for a
// refused rejection, a receipt date outside the years 1 to 9999, and a value copied from the
// incoming message that the schema would refuse at its place in the answer.
std::string BuildResponseXml362(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions);

// Appends the one or three lines of a partner, each prefixed with AIndent. A pension body
// always carries list version "2.0", the only one the schema allows.
void AppendPartnerXml(
    std::string& ABuilder, const std::string& AIndent, const TEEBPartner& APartner);

// Escapes & < > " ' for XML text and attribute values, and a carriage return as "&#13;",
// which a parser would otherwise turn into a line feed.
std::string XmlEscape(const std::string& AText);

// The character repertoires of DIN 91379 that the XJustiz schema uses for free text.
enum class TDinDatatype : std::uint8_t { C, D };

// Byte offset of the first character of AText that is outside ADatatype, or npos. Base
// letters with the combining marks the datatype lists count as one character; a combining
// mark without such a base is outside. AText must be valid UTF-8.
std::size_t FindOutsideDatatype(std::string_view AText, TDinDatatype ADatatype);

// Free text for a "sonstige" partner: every run of white space that holds a tab, CR, LF,
// U+0085, U+2028 or U+2029 becomes one blank, and blanks at both ends go.
std::string SingleLinePartnerText(std::string_view AText);

// A fresh random (version 4) UUID, 36 lower-case characters without braces.
std::string NeueNachrichtenID();

// "2022-08-15T07:30:05.042Z" for a time that is already UTC.
std::string FormatIsoDateTimeUTC(std::chrono::sys_time<std::chrono::milliseconds> AUtc);

// "2022-08-15": the calendar date; the time of day is dropped.
std::string FormatIsoDate(TDateTime ADate);
