// Kills writers of an answer with its PDF at random moments (SIGKILL) and counts what they
// leave: a new PDF beside the old answer, damaged files, and files besides the two (the name
// of a temporary file). Each writer is a child process replacing an old answer and an old PDF;
// the moment of its kill is drawn evenly from the time an undisturbed writer takes. Targets:
// at most 1 new PDF beside an old answer in 1,000 kills, never a new answer beside the old
// PDF, no damaged file, no file left over.
//
//   stress_commit_kills [kills] [folder] [--files]
//
// kills: default 1000. folder: where a fresh folder of its own is made for the files, by
// default the system's temp folder; name a folder on another disk to try that disk. Nothing
// outside that fresh folder is touched. --files: each writer
// only writes the two files, as the end of an answer does, so that the kills land near the
// renames; by default it makes the whole answer (request read, court list searched, PDF laid
// out) and writes it.
#include "uEEBFiles.h"
#include "uEEBService.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

const std::string OldXml = "alte Antwort", OldPdf = "altes PDF";

std::string ReadAll(const fs::path& APath)
{
    std::ifstream In(APath, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
}

void Write(const fs::path& APath, const std::string& ABytes)
{
    std::ofstream(APath, std::ios::binary | std::ios::trunc) << ABytes;
}

// What a file holds after a kill.
enum TState { stOld, stNew, stDamaged };

TState StateOf(const fs::path& APath, const std::string& AOld, const std::string& AHead,
    const std::string& ATail)
{
    if (!fs::exists(APath))
        return stDamaged;
    const std::string Bytes = ReadAll(APath);
    if (Bytes == AOld)
        return stOld;
    return Bytes.starts_with(AHead) && Bytes.ends_with(ATail) ? stNew : stDamaged;
}

std::string FileSystemOf(const fs::path& AFolder)
{
    std::string Name;
    if (FILE* Pipe
        = ::popen(("findmnt -n -o FSTYPE --target '" + AFolder.string() + "'").c_str(), "r")) {
        char Buffer[64];
        while (std::fgets(Buffer, sizeof Buffer, Pipe))
            Name += Buffer;
        ::pclose(Pipe);
    }
    while (!Name.empty() && Name.back() == '\n')
        Name.pop_back();
    return Name.empty() ? "?" : Name;
}

} // namespace

int main(int argc, char** argv)
{
    int Kills = 1000;
    fs::path Folder = fs::temp_directory_path();
    bool WholeService = true;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--files")
            WholeService = false;
        else if (!Arg.empty() && std::isdigit(static_cast<unsigned char>(Arg[0])))
            Kills = std::max(1, std::atoi(Arg.c_str()));
        else
            Folder = Arg;
    }
    // A folder of its own inside the one given: everything in it that the writers leave is
    // counted and removed, so nothing else may lie there.
    Folder /= "zemro-stress-" + std::to_string(::getpid());
    if (!fs::create_directories(Folder)) {
        std::fprintf(stderr, "%s exists already\n", Folder.c_str());
        return 1;
    }
    const std::string FileSystem = FileSystemOf(Folder);
    const fs::path Xml = Folder / "antwort.xml", Pdf = Folder / "antwort.pdf";
    const std::string Request = BENCH_PDF_REQUEST;

    // One real answer with PDF, the bytes each writer of the two files writes.
    const fs::path Sample = Folder / "muster";
    TEEBService::CreateResponseFile(Request, (Sample / "a.xml").string(),
        (Sample / "a.pdf").string(), TEEBCreateOptions::Default());
    const std::string NewXml = ReadAll(Sample / "a.xml"), NewPdf = ReadAll(Sample / "a.pdf");
    fs::remove_all(Sample);

    // A child that replaces both files, undisturbed or until it is killed.
    const auto StartWriter = [&] {
        std::fflush(nullptr);
        const pid_t Child = ::fork();
        if (Child == 0) {
            try {
                if (WholeService) {
                    TEEBService::CreateResponseFile(
                        Request, Xml.string(), Pdf.string(), TEEBCreateOptions::Default());
                } else {
                    const TFileToCommit Files[]
                        = { { Pdf.string(), NewPdf }, { Xml.string(), NewXml } };
                    CommitFiles(Files);
                }
            } catch (const std::exception& E) {
                std::fprintf(stderr, "writer failed: %s\n", E.what());
                ::_exit(2);
            }
            ::_exit(0);
        }
        return Child;
    };
    const auto Reset = [&] {
        Write(Xml, OldXml);
        Write(Pdf, OldPdf);
    };

    // The span of an undisturbed writer: the median of 21 runs.
    std::vector<TClock::duration> Spans;
    for (int I = 0; I < 21; ++I) {
        Reset();
        const auto Start = TClock::now();
        int Status = 0;
        ::waitpid(StartWriter(), &Status, 0);
        Spans.push_back(TClock::now() - Start);
        if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
            return 2;
    }
    std::sort(Spans.begin(), Spans.end());
    const auto Span = Spans[Spans.size() / 2];

    std::mt19937_64 Random(std::random_device {}());
    std::uniform_int_distribution<long long> Moment(0, Span.count());
    int OldPair = 0, NewPair = 0, NewPdfOldXml = 0, NewXmlOldPdf = 0, Damaged = 0, Leftover = 0,
        LeavingKills = 0;
    for (int I = 0; I < Kills; ++I) {
        Reset();
        const pid_t Child = StartWriter();
        std::this_thread::sleep_for(TClock::duration(Moment(Random)));
        ::kill(Child, SIGKILL);
        int Status = 0;
        ::waitpid(Child, &Status, 0);

        const TState X = StateOf(
            Xml, OldXml, "\xEF\xBB\xBF<?xml", "</tns:nachricht.eeb.zuruecklaufend.2200007>\n");
        const TState P = StateOf(Pdf, OldPdf, "%PDF-1.4\n", "%%EOF");
        if (X == stDamaged || P == stDamaged)
            ++Damaged;
        else if (X == stOld && P == stOld)
            ++OldPair;
        else if (X == stNew && P == stNew)
            ++NewPair;
        else if (X == stOld)
            ++NewPdfOldXml;
        else
            ++NewXmlOldPdf;
        const int LeftoverBefore = Leftover;
        for (const auto& Entry : fs::directory_iterator(Folder)) {
            if (Entry.path() == Xml || Entry.path() == Pdf)
                continue;
            const std::string Bytes = ReadAll(Entry.path());
            const char* Holds = Bytes == NewXml ? "the new answer"
                : Bytes == NewPdf               ? "the new PDF"
                : Bytes == OldPdf               ? "the old PDF"
                : Bytes.starts_with("\xEF\xBB\xBF<?xml") || Bytes.starts_with("%PDF")
                ? "a new file"
                : "something else";
            std::printf(
                "kill %d left %s, holding %s\n", I + 1, Entry.path().filename().c_str(), Holds);
            ++Leftover;
            fs::remove(Entry.path());
        }
        LeavingKills += Leftover > LeftoverBefore ? 1 : 0;
    }
    fs::remove_all(Folder);

    const double SpanMs = std::chrono::duration<double, std::milli>(Span).count();
    std::printf("kills: %d, writers: %s, folder: %s (%s)\n", Kills,
        WholeService ? "the whole answer" : "the two files", Folder.c_str(), FileSystem.c_str());
    std::printf("an undisturbed writer takes %.2f ms (median of 21); kills drawn evenly "
                "within that\n",
        SpanMs);
    std::printf("old answer, old PDF:  %5d\n", OldPair);
    std::printf("new answer, new PDF:  %5d\n", NewPair);
    std::printf("new PDF, old answer:  %5d   (target: at most %d)\n", NewPdfOldXml,
        std::max(1, Kills / 1000));
    std::printf("new answer, old PDF:  %5d   (target: 0)\n", NewXmlOldPdf);
    std::printf("damaged or missing:   %5d   (target: 0)\n", Damaged);
    std::printf("files left over:      %5d   (target: 0), by %d kills\n", Leftover, LeavingKills);
    const bool Met = NewPdfOldXml <= std::max(1, Kills / 1000) && NewXmlOldPdf == 0 && Damaged == 0
        && Leftover == 0;
    return Met ? 0 : 1;
}
