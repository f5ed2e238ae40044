// The file layer: reading a file within a bound, replacing files whole, and the system's reasons
// in German.
#include "support.h"

#include "uEEBFiles.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// ASSERT_EQ may only stand in a function returning void; a failed mkfifo ends the calling test
// before anything uses the path.
void MakeFifo(const std::string& APath) { ASSERT_EQ(::mkfifo(APath.c_str(), 0644), 0); }

// The old file is 1000 bytes and the new content 3, so a leftover tail of x's would show a write
// in place rather than a whole replacement.
TEST(Files, WriteFileAtomicReplacesWholeFile)
{
    TTempDir Dir;
    const std::string File = Dir.Write("answer.xml", std::string(1000, 'x'));
    WriteFileAtomic(File, "new");
    EXPECT_EQ(ReadAll(File), "new");
    // Exactly one entry in the folder means no temporary file is left beside the answer.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path("")), {}), 1);
}

TEST(Files, WriteFileAtomicKeepsAccessRightsAndTakesLongNames)
{
    TTempDir Dir;
    const std::string File = Dir.Write("private.xml", "old");
    // Mode 0600 is set so the check below can tell a kept mode from the one a new file would get.
    std::filesystem::permissions(
        File, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    WriteFileAtomic(File, "new");
    EXPECT_EQ(std::filesystem::status(File).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The 251 a's plus ".xml" make 255 bytes, so the name itself is at the limit and the
    // replacement must still succeed there.
    const std::string Long = Dir.Path(std::string(251, 'a') + ".xml"); // 255 bytes, the limit
    WriteFileAtomic(Long, "data");
    EXPECT_EQ(ReadAll(Long), "data");
}

// A link counts when it leads to a regular file; a dangling link, a folder and a different name do
// not.
TEST(Files, FileExistsWantsARegularFile)
{
    TTempDir Dir;
    const std::string File = Dir.Write("a.xml", "<a/>");
    std::filesystem::create_symlink(File, Dir.Path("link.xml"));
    std::filesystem::create_symlink(Dir.Path("gone.xml"), Dir.Path("broken.xml"));
    EXPECT_TRUE(FileExists(File));
    EXPECT_TRUE(FileExists(Dir.Path("link.xml")));
    EXPECT_FALSE(FileExists(Dir.Path("broken.xml")));
    EXPECT_FALSE(FileExists(Dir.Path("")));
    // The leading space makes another name that is not trimmed back to File, so no such file
    // exists.
    EXPECT_FALSE(FileExists(" " + File));
}

// One file seen through two mounts (bindfs over the folder of the other path) keeps its inode,
// size and time but gets another device number.
TEST(Files, OneFileSeenThroughTwoMounts)
{
    TTempDir Dir;
    const struct stat File = StatOf(Dir.Write("a.xml", "<a/>"));
    // Returns a copy of File with one field changed, so each case differs from File only where its
    // name says.
    const auto Changed = [&](const std::function<void(struct stat&)>& AChange) {
        struct stat Other = File;
        AChange(Other);
        return Other;
    };
    struct Case {
        const char* Name;
        struct stat Other;
        bool Same;
    };
    // SameFileSeen holds two results the same only when inode, size, time and type agree; the
    // device alone may differ, so changing st_dev plus any one of the others gives false.
    const Case Cases[] = {
        { "itself", File, true },
        { "another device", Changed([](struct stat& S) { ++S.st_dev; }), true },
        { "another device and inode", Changed([](struct stat& S) { ++S.st_dev, ++S.st_ino; }),
            false },
        { "another inode", Changed([](struct stat& S) { ++S.st_ino; }), false },
        { "another device and size", Changed([](struct stat& S) { ++S.st_dev, ++S.st_size; }),
            false },
        { "another device and time, a nanosecond later", Changed([](struct stat& S) {
             ++S.st_dev;
#ifdef __APPLE__
             // macOS keeps the modification time in st_mtimespec, Linux in st_mtim.
             ++S.st_mtimespec.tv_nsec;
#else
             ++S.st_mtim.tv_nsec;
#endif
         }),
            false },
        { "another device, a folder", Changed([](struct stat& S) {
             ++S.st_dev;
             S.st_mode = S_IFDIR | 0755;
         }),
            false },
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SameFileSeen(File, C.Other), C.Same) << C.Name;
}

TEST(FileLayer, KilledWriterLeavesTheOldFilesAndNothingElse)
{
    const TTempDir Dir;
    const std::string Pdf = Dir.Path("antwort.pdf");
    const std::string Xml = Dir.Path("antwort.xml");
    const std::string OldPdf = "alte PDF", OldXml = "alte Antwort";
    // 12 << 20 is 12 MiB per file, so the writing takes long enough for the kills below to land
    // during it.
    const std::string NewPdf(12 << 20, 'P'), NewXml(12 << 20, 'X');
    const auto Reset = [&] {
        Dir.Write("antwort.pdf", OldPdf);
        Dir.Write("antwort.xml", OldXml);
    };
    // A child that replaces both files; returns once it runs.
    const auto StartWriter = [&] {
        // The pipe lets the parent wait until the child is running before it starts timing a kill.
        int Ready[2];
        EXPECT_EQ(::pipe(Ready), 0);
        const pid_t Child = ::fork();
        // In the child, exit code 2 means CommitFiles threw and 3 that the ready byte was not
        // sent; _exit leaves without running the parent's exit handlers or flushing its copied
        // streams.
        if (Child == 0) {
            ::close(Ready[0]);
            const TFileToCommit Files[] = { { Pdf, NewPdf }, { Xml, NewXml } };
            const bool Sent = ::write(Ready[1], "r", 1) == 1;
            try {
                CommitFiles(Files);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(Sent ? 0 : 3);
        }
        ::close(Ready[1]);
        char Byte;
        // Blocks until the child has sent its byte, so StartWriter returns only once the writer is
        // about to commit.
        EXPECT_EQ(::read(Ready[0], &Byte, 1), 1);
        ::close(Ready[0]);
        return Child;
    };

    const auto Names = [&] {
        std::set<std::string> Result;
        for (const auto& Entry : fs::directory_iterator(Dir.Path("")))
            Result.insert(Entry.path().filename().string());
        return Result;
    };
    const std::set<std::string> Both { "antwort.pdf", "antwort.xml" };

    // Undisturbed runs write both files whole; the fastest gives the span of the writing.
    auto Fastest = std::chrono::steady_clock::duration::max();
    // Three undisturbed runs; the fastest is the shortest span the whole commit is known to take.
    for (int I = 0; I < 3; ++I) {
        Reset();
        const auto Start = std::chrono::steady_clock::now();
        int Status = 0;
        ::waitpid(StartWriter(), &Status, 0);
        Fastest = std::min(Fastest, std::chrono::steady_clock::now() - Start);
        // A failed writer would make Fastest meaningless, so the test stops here.
        ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
        EXPECT_EQ(Names(), Both);
        EXPECT_TRUE(ReadAll(Pdf) == NewPdf && ReadAll(Xml) == NewXml);
    }

    // The kills land while the files are written, well before the renames at the end. (Just
    // before the renames the files need names for some microseconds; a kill in that moment
    // leaves complete copies under them: see bench/files/stress_commit_kills.)
    constexpr int Kills = 20;
    for (int I = 0; I < Kills; ++I) {
        SCOPED_TRACE("kill " + std::to_string(I));
        Reset();
        const pid_t Child = StartWriter();
        // The delay goes from 0 at I = 0 to Fastest * 114 / 200, about 57 percent of the span, at
        // I = 19; multiplying before dividing keeps the duration's precision.
        std::this_thread::sleep_for(Fastest * 6 * I / (10 * Kills));
        ::kill(Child, SIGKILL);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        // Whenever the kill lands, the folder holds just the two named files and nothing of the
        // writer's.
        EXPECT_EQ(Names(), Both);
        const std::string PdfNow = ReadAll(Pdf), XmlNow = ReadAll(Xml);
        // Each file is whole, old or new, never a part of the 12 MiB.
        EXPECT_TRUE(PdfNow == OldPdf || PdfNow == NewPdf);
        EXPECT_TRUE(XmlNow == OldXml || XmlNow == NewXml);
        // The answer is renamed last: a new answer never stands beside the old PDF.
        EXPECT_FALSE(XmlNow == NewXml && PdfNow == OldPdf);
    }
}

TEST(FileLayer, ReadingStopsAtTheBoundAndAtWhatIsNoFile)
{
    const TTempDir Dir;
    const std::string Ten = Dir.Write("zehn.xml", "0123456789");
    MakeFifo(Dir.Path("fifo"));
    fs::create_symlink(Dir.Path("gone"), Dir.Path("broken"));
    struct Case {
        const char* Name;
        std::string Path;
        std::size_t Bound;
        TReadOutcome Outcome;
    };
    // Opening a FIFO for reading waits for a writer, so the FIFO case hangs instead of failing if
    // its type is not caught without waiting.
    const Case Cases[] = {
        { "file at the bound", Ten, 10, roRead },
        { "file over the bound", Ten, 9, roTooLarge },
        // Its size reads 0, its content is longer: the bound holds while reading.
        { "file that grows while read", "/proc/self/status", 100, roTooLarge },
        { "missing", Dir.Path("missing"), 10, roMissing },
        { "dangling link", Dir.Path("broken"), 10, roMissing },
        { "below a file", Ten + "/a", 10, roMissing },
        { "folder", Dir.Path(""), 10, roNotAFile },
        { "FIFO without a writer", Dir.Path("fifo"), 10, roNotAFile },
        { "device", "/dev/zero", 10, roNotAFile },
    };
    for (const Case& C : Cases) {
        // Starting from "stale" shows that ReadRegularFile empties Bytes on every outcome but
        // roRead and replaces it there.
        std::string Bytes = "stale";
        EXPECT_EQ(ReadRegularFile(C.Path, C.Bound, Bytes), C.Outcome) << C.Name;
        EXPECT_EQ(Bytes, C.Outcome == roRead ? "0123456789" : "") << C.Name;
    }
}

// What ReadRegularFile finds, as the error a caller that needs the file gets.
TEST(FileLayer, WholeReadNamesWhatItFound)
{
    const TTempDir Dir;
    const std::string Ten = Dir.Write("zehn.xml", "0123456789");
    EXPECT_EQ(ReadFileBytes(Ten, 10), "0123456789");
    struct Case {
        std::string Path;
        std::size_t Bound;
        std::string Message;
    };
    // A missing file and a folder fail at opening, a file over the bound fails at reading; each
    // message ends with the path and the reason in parentheses.
    const Case Cases[] = {
        { Dir.Path("fehlt.xml"), 10,
            "Die Datei kann nicht geöffnet werden: " + Dir.Path("fehlt.xml")
                + " (Datei oder Ordner nicht vorhanden)" },
        { Dir.Path(""), 10,
            "Die Datei kann nicht geöffnet werden: " + Dir.Path("") + " (keine Datei)" },
        { Ten, 9, "Die Datei kann nicht gelesen werden: " + Ten + " (Die Datei ist zu groß)" },
    };
    for (const Case& C : Cases) {
        try {
            ReadFileBytes(C.Path, C.Bound);
            // Reached only when ReadFileBytes did not throw, which each case needs it to do.
            ADD_FAILURE() << C.Path;
        } catch (const EFileError& E) {
            EXPECT_EQ(E.what(), C.Message);
        }
    }
}

TEST(FileLayer, SystemReasonsAreGerman)
{
    EXPECT_EQ(SystemErrorText(ENOSPC), "Kein Speicherplatz mehr auf dem Datenträger");
    EXPECT_EQ(SystemErrorText(EACCES), "Zugriff verweigert");
    // A number with no text of its own falls back to "Systemfehler" and the number.
    EXPECT_EQ(SystemErrorText(12345), "Systemfehler 12345");
    // What removable and network disks give.
    for (const int Errno :
        { ENOTCONN, ENOSYS, EOPNOTSUPP, ESTALE, ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH, ECONNABORTED,
            ECONNRESET, ENOLINK, EREMOTEIO, ENOMEDIUM, EAGAIN, EINTR, ECANCELED })
        EXPECT_FALSE(SystemErrorText(Errno).starts_with("Systemfehler")) << Errno;

    // A path under a missing folder gives the same German reason as a missing file.
    try {
        ReadFileBytes("/nonexistent/zemro.xml", 10);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& E) {
        EXPECT_STREQ(E.what(),
            "Die Datei kann nicht geöffnet werden: /nonexistent/zemro.xml (Datei oder Ordner "
            "nicht vorhanden)");
    }
}

TEST(FileLayer, ReplacedFileKeepsItsModeWithoutSetIdBits)
{
    const TTempDir Dir;
    const std::string File = Dir.Write("a.xml", "alt");
    for (const mode_t Mode : { 0600, 0640, 04755, 02750, 01644 }) {
        SetMode(File, Mode);
        // The mode is read back because the system may drop bits it does not let this user set,
        // such as setgid for a group the user is not in.
        const mode_t Was = StatOf(File).st_mode & 07777; // what the system let us set
        WriteFileAtomic(File, "neu");
        // Masking with 01777 keeps the sticky bit and the rights but drops setuid and setgid:
        // 04755 gives 0755, 02750 gives 0750, 01644 stays 01644.
        EXPECT_EQ(StatOf(File).st_mode & 07777, Was & 01777) << std::oct << Mode;
        EXPECT_EQ(ReadAll(File), "neu");
    }
}

} // namespace
