// Reads a large generated request and writes its answer, as a process of its own, beside
// `xmllint --noout` on the same file. Each run is a fresh process, so peak memory is that
// run's alone. Target: peak memory at most xmllint's.
//
//   bench_service [documents] [pairs]        (default 100000 and 5)

#include "process_bench.h"
#include "uEEBService.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds the generated request as one string: a fixed message header, then ADocuments dokument
// entries inside a single akte.
std::string Request(int ADocuments)
{
    // The akte is left open here; the loop appends inside it and the closing tags are added at the
    // end.
    std::string X = R"(<?xml version="1.0" encoding="UTF-8"?>
<tns:nachricht.gds.uebermittlungSchriftgutobjekte.0005005 xmlns:tns="http://www.xjustiz.de">
    <tns:nachrichtenkopf xjustizVersion="3.6.2">
        <tns:erstellungszeitpunkt>2026-12-01T09:30:00+01:00</tns:erstellungszeitpunkt>
        <tns:absender>
            <tns:informationen>
                <tns:auswahl_kommunikationspartner>
                    <tns:gericht listVersionID="3.6"><code>B1400S</code></tns:gericht>
                </tns:auswahl_kommunikationspartner>
            </tns:informationen>
            <tns:aktenzeichen>3 C 123/26</tns:aktenzeichen>
            <tns:eigeneNachrichtenID>0f8fad5b-d9cb-469f-a165-70867728950e</tns:eigeneNachrichtenID>
        </tns:absender>
        <tns:empfaenger>
            <tns:informationen>
                <tns:auswahl_kommunikationspartner>
                    <tns:gericht listVersionID="3.6"><code>A1001S</code></tns:gericht>
                </tns:auswahl_kommunikationspartner>
            </tns:informationen>
            <tns:auswahl_aktenzeichen><tns:aktenzeichen.freitext>MU-1</tns:aktenzeichen.freitext></tns:auswahl_aktenzeichen>
        </tns:empfaenger>
    </tns:nachrichtenkopf>
    <tns:schriftgutobjekte>
        <tns:akte>
)";
    // Entries differ only in their number N (container number, display name and file name), so the
    // file grows linearly with ADocuments; zero or a negative count gives an empty akte.
    for (int I = 1; I <= ADocuments; ++I) {
        const std::string N = std::to_string(I);
        X += R"(            <tns:dokument>
                <tns:identifikation>
                    <tns:id>7c9e6679-7425-40de-944b-e07fc1f90ae7</tns:id>
                    <tns:nummerImUebergeordnetenContainer>)"
            + N + R"(</tns:nummerImUebergeordnetenContainer>
                </tns:identifikation>
                <tns:datumDesSchreibens>2026-12-01</tns:datumDesSchreibens>
                <tns:xjustiz.fachspezifischeDaten>
                    <tns:dokumentklasse listVersionID="1.3"><code>Schriftsatz</code></tns:dokumentklasse>
                    <tns:anzeigename>Schriftsatz vom 1. Dezember 2026, Anlage )"
            + N + R"(</tns:anzeigename>
                    <tns:datei>
                        <tns:dateiname>anlage_)"
            + N + R"(.pdf</tns:dateiname>
                        <tns:bestandteil listVersionID="2.5"><code>001</code></tns:bestandteil>
                    </tns:datei>
                    <tns:ruecksendungEEB.erforderlich>true</tns:ruecksendungEEB.erforderlich>
                </tns:xjustiz.fachspezifischeDaten>
            </tns:dokument>
)";
    }
    // Closing tags in the reverse order of opening keep the document well-formed.
    X += "        </tns:akte>\n    "
         "</tns:schriftgutobjekte>\n</tns:nachricht.gds.uebermittlungSchriftgutobjekte.0005005>\n";
    return X;
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode: the benchmark restarts this program with "--answer in out", so each measured run
    // is a fresh process. Only the XML answer is written, since CreatePdf is false and the PDF
    // path is empty.
    if (argc == 4 && std::string(argv[1]) == "--answer") {
        TEEBCreateOptions Options = TEEBCreateOptions::Default();
        Options.CreatePdf = false;
        TEEBService::CreateResponseFile(argv[2], argv[3], "", Options);
        return 0;
    }
    // std::stoi throws for non-numeric text, which ends the program.
    const int Documents = argc > 1 ? std::stoi(argv[1]) : 100000;
    const int Pairs = argc > 2 ? std::stoi(argv[2]) : 5;
    // The folder name is fixed, so each run reuses the same request.xml and answer.xml.
    const auto Dir = std::filesystem::temp_directory_path() / "zemro-bench-service";
    std::filesystem::create_directories(Dir);
    const std::string In = (Dir / "request.xml").string(), Out = (Dir / "answer.xml").string();
    {
        const std::string Text = Request(Documents);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a child reads it. The size uses 1e6, so 12,345,678 bytes prints 12.3 MB.
        std::ofstream(In, std::ios::binary) << Text;
        std::printf(
            "request: %d documents, %.1f MB; pairs: %d\n", Documents, Text.size() / 1e6, Pairs);
    }
    // /proc/self/exe gives this binary's own path, so the child starts as the same program.
    const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Side A is this program in child mode and side B is xmllint on the same file, both handed to
    // Compare with Pairs.
    bench::Print("A: read the request, write the answer", "B: xmllint --noout request",
        bench::Compare(
            { Self, "--answer", In, Out }, { "/usr/bin/xmllint", "--noout", In }, Pairs));
    std::printf("target: peak ratio at most 1\n");
    // Reached only on a normal return; an exception earlier leaves the folder behind.
    std::filesystem::remove_all(Dir);
    return 0;
}
