// Times one whole answer with PDF (request read, XML written, both courts looked up in the
// full published list, PDF written) beside `xmllint --noout` of the request and twice the
// list, which is the parsing such an answer cannot avoid. Target: at most 1.5 times that.
#include "uEEBPdfBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration ADuration)
{
    return std::chrono::duration<double, std::milli>(ADuration).count();
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

std::string Quote(const std::string& AText) { return "'" + AText + "'"; }

bool Contains(const std::string& AFileName, const std::string& AText)
{
    std::ifstream In(AFileName, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str().find(AText) != std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string Request = BENCH_PDF_REQUEST;
    const std::string List = GetAppResourcePath() + "/codelisten_typ3/GDS.Gerichte.xml";
    if (!std::filesystem::exists(List)) {
        std::cerr << "The published court list is missing (expected " << BENCH_PDF_LIST << ").\n";
        return 2;
    }

    const std::filesystem::path Dir = std::filesystem::temp_directory_path()
        / ("zemro-bench-pdf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    struct TRemove {
        std::filesystem::path Dir;
        ~TRemove() { std::filesystem::remove_all(Dir); }
    } const RemoveAtEnd { Dir };
    const std::string Xml = (Dir / "xjustiz_nachricht.xml").string();
    const std::string Pdf = (Dir / "xjustiz_nachricht.pdf").string();
    const TEEBCreateOptions Options = TEEBCreateOptions::Default();

    // One run first, to warm the file cache and check that both courts were found.
    TEEBService::CreateResponseFile(Request, Xml, Pdf, Options);
    if (!Contains(Pdf, "Staatsanwaltschaft beim Landgericht Karlsruhe \\(B1400S\\)")
        || !Contains(Pdf, "IV 29 H 2/90 \\(Z7350\\)")) {
        std::cerr << "The PDF does not name both courts from the list.\n";
        return 1;
    }
    const std::string Xmllint
        = "xmllint --noout " + Quote(Request) + " " + Quote(List) + " " + Quote(List);
    if (std::system(Xmllint.c_str()) != 0) {
        std::cerr << "xmllint failed: " << Xmllint << '\n';
        return 1;
    }

    std::vector<double> Answer;
    std::vector<double> Baseline;
    for (int I = 0; I < Runs; ++I) {
        auto Start = TClock::now();
        TEEBService::CreateResponseFile(Request, Xml, Pdf, Options);
        Answer.push_back(Milliseconds(TClock::now() - Start));

        Start = TClock::now();
        [[maybe_unused]] const int Status = std::system(Xmllint.c_str());
        Baseline.push_back(Milliseconds(TClock::now() - Start));
    }

    const double AnswerMs = Median(Answer);
    const double BaselineMs = Median(Baseline);
    std::cout << "runs:                                  " << Runs << '\n'
              << "court list:                            " << List << '\n'
              << "one answer with PDF (median):          " << AnswerMs << " ms\n"
              << "xmllint --noout request + 2 x list:    " << BaselineMs << " ms\n"
              << "ratio (target at most 1.5):            " << AnswerMs / BaselineMs << '\n';
    return 0;
}
