// Reads a large generated request and writes its answer, beside `xmllint --noout` on
// the same file. Each run is a fresh process, so peak memory is that run's alone.
//
//   bench_service [documents]        (default 20000)

#include "uEEBService.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Request(int ADocuments)
{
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
    X += "        </tns:akte>\n    "
         "</tns:schriftgutobjekte>\n</tns:nachricht.gds.uebermittlungSchriftgutobjekte.0005005>\n";
    return X;
}

struct TRun {
    double Seconds;
    long PeakKiB;
};

TRun RunProcess(const std::vector<std::string>& AArgs)
{
    std::vector<char*> Argv;
    for (const auto& A : AArgs)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Pid = fork();
    if (Pid == 0) {
        execv(Argv[0], Argv.data());
        _exit(127);
    }
    int Status = 0;
    rusage Usage {};
    wait4(Pid, &Status, 0, &Usage);
    const auto End = std::chrono::steady_clock::now();
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        std::fprintf(stderr, "%s failed\n", AArgs[0].c_str());
        std::exit(1);
    }
    return { std::chrono::duration<double>(End - Start).count(), Usage.ru_maxrss };
}

TRun Best(const std::vector<std::string>& AArgs, int ARepeats)
{
    TRun Result { 1e9, 0 };
    for (int I = 0; I < ARepeats; ++I) {
        const TRun R = RunProcess(AArgs);
        Result.Seconds = std::min(Result.Seconds, R.Seconds);
        Result.PeakKiB = std::max(Result.PeakKiB, R.PeakKiB);
    }
    return Result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--answer") {
        TEEBCreateOptions Options = TEEBCreateOptions::Default();
        Options.CreatePdf = false;
        TEEBService::CreateResponseFile(argv[2], argv[3], "", Options);
        return 0;
    }
    const int Documents = argc > 1 ? std::stoi(argv[1]) : 20000;
    const auto Dir = std::filesystem::temp_directory_path() / "zemro-bench-service";
    std::filesystem::create_directories(Dir);
    const std::string In = (Dir / "request.xml").string(), Out = (Dir / "answer.xml").string();
    {
        const std::string Text = Request(Documents);
        std::ofstream(In, std::ios::binary) << Text;
        std::printf("request: %d documents, %.1f MB\n", Documents, Text.size() / 1e6);
    }
    const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
    const TRun Ours = Best({ Self, "--answer", In, Out }, 5);
    const TRun Lint = Best({ "/usr/bin/xmllint", "--noout", In }, 5);
    std::printf("zemro answer:    %7.3f s  %8ld KiB peak\n", Ours.Seconds, Ours.PeakKiB);
    std::printf("xmllint --noout: %7.3f s  %8ld KiB peak\n", Lint.Seconds, Lint.PeakKiB);
    std::printf("ratio:           %7.2f x  %8.2f x   (target: at most 2 x time, 1.5 x memory)\n",
        Ours.Seconds / Lint.Seconds, double(Ours.PeakKiB) / double(Lint.PeakKiB));
    std::filesystem::remove_all(Dir);
    return 0;
}
