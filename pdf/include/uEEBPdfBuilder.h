// Acknowledgement PDF: the one-page summary of an answer.
#pragma once

#include "uEEBTypes.h"

#include <string>

class TEEBPdfBuilder {
public:
    TEEBPdfBuilder() = delete;

    // Lays out the acknowledgement page and writes it to AOutputPdfFile. Throws Exception
    // for a blank path; code-list and file errors pass through, and a PDF already at the
    // path is then left as it was.
    static void BuildPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
        const std::string& AOutputPdfFile);

    // The bytes of the file BuildPdf writes, for a caller that writes it together with others.
    static std::string BuildPdfBytes(
        const TEEBRequestData& AData, const TEEBCreateOptions& AOptions);
};
