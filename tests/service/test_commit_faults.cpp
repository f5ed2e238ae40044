// Failures the file system gives rarely and on its own time: a flush that finds the disk full,
// a rename that fails. This program's own rename() and fsync() stand in for the C library's,
// so the chosen call fails.
#include "support.h"

#include "uEEBText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Counts down to the call that fails; 0: none fails.
int GFailRenameAt = 0;
int GFailFsyncAt = 0;
int GFailErrno = 0;

bool FailsNow(int& ACountDown)
{
    if (ACountDown == 0 || --ACountDown != 0)
        return false;
    errno = GFailErrno;
    return true;
}

} // namespace

extern "C" int rename(const char* AOld, const char* ANew) noexcept
{
    return FailsNow(GFailRenameAt) ? -1 : ::renameat(AT_FDCWD, AOld, AT_FDCWD, ANew);
}

extern "C" int fsync(int AFd)
{
    return FailsNow(GFailFsyncAt) ? -1 : static_cast<int>(::syscall(SYS_fsync, AFd));
}

namespace {

TEST(CommitFaults, OnlyARenameFailingBetweenTheTwoLeavesANewPdfAndSaysSo)
{
    struct Case {
        const char* Name;
        int RenameAt, FsyncAt, Errno;
        bool PdfNew;
        std::string Error; // <X>: the answer's path, <P>: the PDF's
    };
    const Case Cases[] = {
        { "PDF's flush finds the disk full", 0, 1, ENOSPC, false,
            "Die Datei kann nicht geschrieben werden: <P> (Kein Speicherplatz mehr auf dem "
            "Datenträger)" },
        { "answer's flush finds the disk full", 0, 2, ENOSPC, false,
            "Die Datei kann nicht geschrieben werden: <X> (Kein Speicherplatz mehr auf dem "
            "Datenträger)" },
        { "PDF's rename fails", 1, 0, EIO, false,
            "Die Datei kann nicht geschrieben werden: <P> (Ein-/Ausgabefehler des Datenträgers)" },
        { "answer's rename fails after the PDF's", 2, 0, EIO, true,
            "Das PDF \u201E<P>\u201C wurde bereits geschrieben, die Antwort (XML) \u201E<X>\u201C "
            "jedoch nicht (Ein-/Ausgabefehler des Datenträgers). Eine bisherige Antwort unter "
            "diesem Namen ist unverändert." },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TTempDir Dir;
        const std::string In = Dir.Write("in.xml", RequestXml());
        const std::string Xml = Dir.Write("antwort.xml", "alte Antwort");
        const std::string Pdf = Dir.Write("antwort.pdf", "alte PDF");
        std::string Expected = C.Error;
        for (const auto& [Mark, Path] : { std::pair { "<P>", Pdf }, std::pair { "<X>", Xml } })
            if (const auto At = Expected.find(Mark); At != std::string::npos)
                Expected.replace(At, 3, Path);

        GFailRenameAt = C.RenameAt;
        GFailFsyncAt = C.FsyncAt;
        GFailErrno = C.Errno;
        const std::string Error = ErrorOf(
            [&] { TEEBService::CreateResponseFile(In, Xml, Pdf, TEEBCreateOptions::Default()); });
        GFailRenameAt = GFailFsyncAt = 0;

        EXPECT_EQ(Error, Expected);
        const auto After = Snapshot(Dir.Path(""));
        EXPECT_EQ(After.size(), 3u); // no temporary file left
        EXPECT_EQ(After.at("in.xml"), "file:" + RequestXml());
        EXPECT_EQ(After.at("antwort.xml"), "file:alte Antwort");
        EXPECT_EQ(After.at("antwort.pdf").starts_with("file:%PDF-1.4\n"), C.PdfNew);
        if (!C.PdfNew) {
            EXPECT_EQ(After.at("antwort.pdf"), "file:alte PDF");
        }
    }
}

} // namespace
