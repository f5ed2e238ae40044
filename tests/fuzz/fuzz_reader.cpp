// Any bytes as an incoming message: the reader returns a record or refuses with one of the
// program's errors; nothing else may escape, and nothing may crash.
#include "fuzz_support.h"

#include "uEEBReader.h"
#include "uEEBService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const std::string File = WriteInputFile(AData, ASize, "request.xml");
    try {
        const TEEBRequestData Data = LoadRequestDataFromFile(File);
        if (IsBlank(Data.OriginalOwnMessageID))
            PropertyBroken("a record without the message id");
        for (const std::string* Text : { &Data.OriginalOwnMessageID, &Data.Kurzrubrum,
                 &Data.AbsenderHin.Value, &Data.EmpfaengerHin.Value })
            if (FindInvalidUtf8(*Text) != std::string::npos)
                PropertyBroken("a value that is not valid UTF-8");
    } catch (const Exception&) {
    }
    return 0;
}
