// The round trip: whatever the incoming message holds, an answer that is written parses and
// the official schema accepts it; everything else is one of the program's refusals.
#include "fuzz_support.h"

#include "support.h"
#include "uEEBAnswer.h"
#include "uEEBReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const std::string File = WriteInputFile(AData, ASize, "request.xml");
    TEEBRequestData Data;
    try {
        Data = LoadRequestDataFromFile(File);
    } catch (const Exception&) {
        return 0;
    }
    for (const bool Accepted : { true, false }) {
        TEEBCreateOptions Options = TEEBCreateOptions::Default();
        Options.Accepted = Accepted;
        Options.RejectionCode = "2";
        Options.RejectionText = "Anlage fehlt.";
        std::string Xml;
        try {
            Xml = BuildResponseXml362(Data, Options);
        } catch (const EEEBServiceError&) {
            continue;
        }
        try {
            ParseXmlText(Xml);
        } catch (const Exception& E) {
            PropertyBroken(std::string("the answer does not parse: ") + E.what() + "\n" + Xml);
        }
        const std::string Errors = SchemaErrors(Xml);
        if (!Errors.empty())
            PropertyBroken("the schema refuses the answer: " + Errors + "\n" + Xml);
    }
    return 0;
}
