// One whole answer with PDF for a request from one court to another (request read, XML
// written, both courts named from the full published list, PDF written), as a process of its
// own, beside `xmllint --noout` of the request and the list once: the parsing that such an
// answer cannot avoid. Target: no more CPU than that (1.0 x).
//
//   bench_pdf_answer [pairs]        (default 30)
#include "process_bench.h"
#include "uEEBService.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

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
    if (argc == 5 && std::string(argv[1]) == "--answer") {
        TEEBService::CreateResponseFile(argv[2], argv[3], argv[4], TEEBCreateOptions::Default());
        return 0;
    }
    const int Pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string Request = BENCH_PDF_REQUEST;
    const std::string List = BENCH_PDF_LIST;
    if (!std::filesystem::exists(List)) {
        std::cerr << "The published court list is missing (expected " << List << ").\n";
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
    const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();

    // Once first, to check that both courts are named from the list.
    bench::RunProcess({ Self, "--answer", Request, Xml, Pdf });
    if (!Contains(Pdf, "Staatsanwaltschaft beim Landgericht Karlsruhe \\(B1400S\\)")
        || !Contains(Pdf, "IV 29 H 2/90 \\(Z7350\\)")) {
        std::cerr << "The PDF does not name both courts from the list.\n";
        return 1;
    }
    std::cout << "pairs: " << Pairs << ", court list: " << List << '\n';
    bench::Print("A: one answer with PDF", "B: xmllint --noout request list",
        bench::Compare({ Self, "--answer", Request, Xml, Pdf },
            { "/usr/bin/xmllint", "--noout", Request, List }, Pairs));
    std::cout << "target: cpu ratio at most 1.0\n";
    return 0;
}
