// The types every layer shares: the error types and the records of one request and answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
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

// An element whose text is read holds child elements instead of a text.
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
