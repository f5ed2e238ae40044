// A court list of any content: the first line is the code sought, the rest the list file.
// The lookup gives a trimmed name or one of the program's errors.
#include "fuzz_support.h"

#include "uEEBCodeList.h"
#include "uEEBPdfBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const std::string_view Input(reinterpret_cast<const char*>(AData), ASize);
    const std::size_t LineEnd = std::min(Input.find('\n'), Input.size());
    const std::string Code(Input.substr(0, LineEnd));
    const std::string_view List = Input.substr(std::min(LineEnd + 1, Input.size()));
    const std::string File = WriteInputFile(
        reinterpret_cast<const std::uint8_t*>(List.data()), List.size(), "GDS.Gerichte.xml");
    try {
        const std::string Name = FindCodeListValue(File, Code);
        if (Name != Trim(Name))
            PropertyBroken("a name that is not trimmed: " + Name);
    } catch (const Exception&) {
    }
    return 0;
}
