// The acknowledgement PDF for any request data and decision the earlier steps can pass on:
// a file whose header, cross-reference offset and end are where a reader looks for them.
#include "fuzz_support.h"

#include "uEEBPdfBuilder.h"
#include "uEEBPdfLayout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>

namespace {

std::string Text(FuzzedDataProvider& AInput, std::size_t AMax = 80)
{
    return ValidText(AInput.ConsumeRandomLengthString(AMax));
}

TEEBPartner Partner(FuzzedDataProvider& AInput)
{
    // Court codes of the installed list now and then, so its names are laid out too.
    const auto Kind = static_cast<TEEBPartnerKind>(AInput.ConsumeIntegralInRange(0, 4));
    std::string Value = AInput.ConsumeBool() ? std::string("B1400S") : Text(AInput, 40);
    return { Kind, Value, Text(AInput, 8) };
}

// A local time within the years 1 to 9999, which the answer step accepts.
TDateTime Time(FuzzedDataProvider& AInput)
{
    using namespace std::chrono;
    const local_days First = local_days(year(1) / January / 1);
    const local_days Last = local_days(year(9999) / December / 31);
    const auto Day = AInput.ConsumeIntegralInRange<long>(0, (Last - First).count());
    return TDateTime(First.time_since_epoch() + days(Day)
        + milliseconds(AInput.ConsumeIntegralInRange<long>(0, 86'399'999)));
}

std::string ReadFile(const std::string& AFile)
{
    std::ifstream In(AFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    FuzzedDataProvider Input(AData, ASize);
    TEEBRequestData Data;
    Data.OriginalOwnMessageID = Text(Input, 40);
    Data.AktenzeichenAbsenderHin = Text(Input);
    Data.AktenzeichenEmpfaengerHin = Text(Input);
    Data.AbsenderHin = Partner(Input);
    Data.EmpfaengerHin = Partner(Input);
    Data.Kurzrubrum = Text(Input);
    Data.ErstellungszeitpunktHin = Text(Input, 30);
    for (int Items = Input.ConsumeIntegralInRange(0, 40); Items > 0; --Items)
        Data.ReportItems.push_back(
            { Text(Input, 8), Text(Input, 20), Text(Input, 12), Text(Input) });
    TEEBCreateOptions Options;
    Options.Accepted = Input.ConsumeBool();
    Options.ReceiptDate = Time(Input);
    Options.RejectionCode = Text(Input, 4);
    Options.RejectionText = Text(Input, 200);
    Options.DeviatingRecipient = Input.ConsumeBool();
    const TPdfFooterTime Footer { Time(Input), Text(Input, 4) };

    const std::string File = "/tmp/zemro-fuzz-" + std::to_string(::getpid()) + "-answer.pdf";
    try {
        WriteAcknowledgementPdf(Data, Options, File, Footer);
    } catch (const Exception& E) {
        PropertyBroken(std::string("no PDF: ") + E.what());
    }
    const std::string Pdf = ReadFile(File);
    if (!Pdf.starts_with("%PDF-1.4\n") || !Pdf.ends_with("\n%%EOF"))
        PropertyBroken("header or end missing");
    const std::size_t StartXref = Pdf.rfind("startxref\n");
    if (StartXref == std::string::npos)
        PropertyBroken("no startxref");
    const std::size_t Xref = std::strtoull(Pdf.c_str() + StartXref + 10, nullptr, 10);
    if (Pdf.compare(Xref, 5, "xref\n") != 0)
        PropertyBroken("startxref does not point at the cross-reference table");
    return 0;
}
