// eEB message service: reads an incoming XJustiz message that asks for an electronic
// acknowledgement of receipt and writes the returning eEB message.
#pragma once

#include "uEEBTypes.h"

#include <string>

class TEEBService {
public:
    TEEBService() = delete;

    // Reads the incoming message, writes the answer to AOutputXmlFile and, when
    // AOptions.CreatePdf is set, the PDF to AOutputPdfFile. Throws on every failure. Both
    // files are built in memory and replaced together (the PDF first, the answer last), all or
    // nothing: a failure leaves both existing files as they were, unless the old PDF cannot be
    // put back after the answer's rename failed, which the message then says. An output that is
    // the input file, or a PDF that would be the answer's own file, is refused.
    static void CreateResponseFile(const std::string& AInputXJustizFile,
        const std::string& AOutputXmlFile, const std::string& AOutputPdfFile,
        const TEEBCreateOptions& AOptions);
};
