// The shipped court list names every court of the public sample messages in the PDF.
#include "pdf_support.h"

#include "uEEBCodeList.h"
#include "uEEBPdfBuilder.h"
#include "uEEBPdfLayout.h"
#include "uEEBReader.h"
#include "uEEBService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace {

const std::string InstalledList
    = std::string(ZEMRO_TEST_RESOURCES) + "/codelisten_typ3/GDS.Gerichte.xml";

std::vector<std::filesystem::path> SampleFiles()
{
    std::vector<std::filesystem::path> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(XJustizPath("samples")))
        if (Entry.path().extension() == ".xml")
            Files.push_back(Entry.path());
    std::sort(Files.begin(), Files.end());
    return Files;
}

// The text the PDF shows after ALabel (e.g. "Absender: "), or "" when no line starts so.
std::string PartnerLine(const std::string& APdfFile, const std::string& ALabel)
{
    for (const std::string& Line : ContentLines(ReadAll(APdfFile))) {
        const std::string Shown = ShownText(Line);
        if (Shown.starts_with(ALabel))
            return Shown.substr(ALabel.size());
    }
    return {};
}

// A court partner must appear as its listed name with its code, never as the bare code.
void ExpectCourtNamed(const std::string& APdfFile, const std::string& ALabel,
    const TEEBPartner& APartner, const std::string& ASource)
{
    const std::string Name = FindCodeListValue(InstalledList, APartner.Value);
    EXPECT_FALSE(Name.empty()) << APartner.Value << " is not in the shipped list (" << ASource
                               << ")";
    EXPECT_EQ(PartnerLine(APdfFile, ALabel), Name + " (" + APartner.Value + ")") << ASource;
}

// Every request in the samples that asks for an eEB, answered with a PDF through the service.
TEST(SampleCourts, RequestsNameTheirCourtsInThePdf)
{
    const auto Files = SampleFiles();
    ASSERT_FALSE(Files.empty());

    std::set<std::string> Courts;
    for (const auto& File : Files) {
        TEEBRequestData Data;
        try {
            Data = LoadRequestDataFromFile(File.string());
        } catch (const EEEBServiceError&) {
            continue; // asks for no eEB, is an answer itself, or follows XJustiz 2.x
        }
        const TTempDir Dir;
        TEEBService::CreateResponseFile(
            File.string(), Dir.Path("a.xml"), Dir.Path("a.pdf"), TEEBCreateOptions::Default());
        const std::string Source = File.filename().string();
        for (const auto& [Label, Partner] : { std::pair { "Absender: ", Data.AbsenderHin },
                 std::pair { "Empfänger: ", Data.EmpfaengerHin } }) {
            if (Partner.Kind != epGericht)
                continue;
            Courts.insert(Partner.Value);
            ExpectCourtNamed(Dir.Path("a.pdf"), Label, Partner, Source);
        }
    }
    // The samples hold eEB requests from and to courts; a reader change must not hide them.
    EXPECT_EQ(Courts, (std::set<std::string> { "9D0000", "9T0000", "A1001S", "B6234" }));
}

// Samples that ask for no eEB name further courts in their headers; a PDF with each of them
// as sender and recipient names it as well.
TEST(SampleCourts, EveryHeaderCourtIsNamedInThePdf)
{
    const auto Files = SampleFiles();
    ASSERT_FALSE(Files.empty());

    // Header form of XJustiz up to 3.5, which all the samples use.
    const std::regex HeaderCourt(
        R"(<(?:\w+:)?(?:absender|empfaenger)\.gericht\b[^>]*>\s*<(?:\w+:)?code>\s*([^<\s]+)\s*<)");
    std::set<std::string> Courts;
    for (const auto& File : Files) {
        const std::string Text = ReadAll(File.string());
        for (std::sregex_iterator It(Text.begin(), Text.end(), HeaderCourt), End; It != End; ++It)
            Courts.insert((*It)[1].str());
    }
    for (const char* Code : { "B6234", "R3203M", "D6260", "D4401M", "A1001S" })
        EXPECT_TRUE(Courts.contains(Code)) << Code;

    const TTempDir Dir;
    for (const std::string& Code : Courts) {
        TEEBRequestData Data;
        Data.AbsenderHin = { epGericht, Code, "" };
        Data.EmpfaengerHin = { epGericht, Code, "" };
        const std::string Pdf = Dir.Path(Code + ".pdf");
        TEEBPdfBuilder::BuildPdf(Data, TEEBCreateOptions::Default(), Pdf);
        ExpectCourtNamed(Pdf, "Absender: ", Data.AbsenderHin, Code);
        ExpectCourtNamed(Pdf, "Empfänger: ", Data.EmpfaengerHin, Code);
    }
}

} // namespace
