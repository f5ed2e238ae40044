// Failures the file system gives rarely and on its own time: a flush that finds the disk full,
// a rename that fails, a disk without hard links, owners or unnamed files. This program's own
// rename(), fsync(), link(), fchown(), fchmod(), open() and write() stand in for the C
// library's, so the chosen call fails or is watched.
#undef _FORTIFY_SOURCE // open() must stay an ordinary function here

#include "support.h"

#include "uEEBFiles.h"
#include "uEEBService.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// What the last failing call does besides failing.
enum TEffect : std::uint8_t {
    efNone,
    // It is carried out all the same, as a network disk may do a call and still report an
    // error when it retries it.
    efDone,
    // Its source is gone instead (a rename's first path), as if another program removed it.
    efSourceLost,
};

// One kind of call made to fail: from its At-th call on (counted from 1), Times calls fail with
// Errno; At 0: none fails.
struct TFault {
    int At = 0;
    int Times = 1;
    int Errno = 0;
    TEffect Effect = efNone;
};

TFault GRename, GFsync, GLink, GFchown, GFchmod;
// open() knows no O_TMPFILE, as on FAT disks or on macOS.
bool GNoTmpFile = false;
// The modes asked for when a named temporary file is made, and the modes that files have at
// each write().
bool GWatch = false;
std::vector<mode_t> GCreatedModes, GModesAtWrite;

// Whether the call fails now, and what it does besides.
std::optional<TEffect> FailsNow(TFault& AFault)
{
    if (AFault.At == 0)
        return std::nullopt;
    if (AFault.At > 1) {
        --AFault.At;
        return std::nullopt;
    }
    if (AFault.Times == 0)
        return std::nullopt;
    --AFault.Times;
    return AFault.Times == 0 ? AFault.Effect : efNone;
}

// Runs ACall unless AFault fails it now; a failed call returns -1 with errno set. ASource is
// the path the call would take away, where it has one.
template <typename TCall>
auto Faulty(TFault& AFault, const TCall& ACall, const char* ASource = nullptr)
{
    const std::optional<TEffect> Effect = FailsNow(AFault);
    if (!Effect)
        return ACall();
    if (*Effect == efDone)
        ACall();
    if (*Effect == efSourceLost && ASource)
        ::unlink(ASource);
    errno = AFault.Errno;
    return decltype(ACall())(-1);
}

void ClearFaults()
{
    GRename = GFsync = GLink = GFchown = GFchmod = TFault {};
    GNoTmpFile = GWatch = false;
    GCreatedModes.clear();
    GModesAtWrite.clear();
}

} // namespace

extern "C" int rename(const char* AOld, const char* ANew) noexcept
{
    return Faulty(
        GRename, [&] { return ::renameat(AT_FDCWD, AOld, AT_FDCWD, ANew); }, AOld);
}

extern "C" int fsync(int AFd)
{
    return Faulty(GFsync, [&] { return static_cast<int>(::syscall(SYS_fsync, AFd)); });
}

extern "C" int link(const char* AOld, const char* ANew) noexcept
{
    return Faulty(GLink, [&] { return ::linkat(AT_FDCWD, AOld, AT_FDCWD, ANew, 0); });
}

extern "C" int fchown(int AFd, uid_t AUid, gid_t AGid) noexcept
{
    return Faulty(
        GFchown, [&] { return static_cast<int>(::syscall(SYS_fchown, AFd, AUid, AGid)); });
}

extern "C" int fchmod(int AFd, mode_t AMode) noexcept
{
    return Faulty(GFchmod, [&] { return static_cast<int>(::syscall(SYS_fchmod, AFd, AMode)); });
}

extern "C" int open(const char* APath, int AFlags, ...)
{
    mode_t Mode = 0;
    if ((AFlags & O_CREAT) != 0 || (AFlags & O_TMPFILE) == O_TMPFILE) {
        va_list Args;
        va_start(Args, AFlags);
        Mode = static_cast<mode_t>(va_arg(Args, int));
        va_end(Args);
    }
    if (GNoTmpFile && (AFlags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (GWatch && (AFlags & O_CREAT) != 0
        && std::string(APath).find("/.zemro-") != std::string::npos)
        GCreatedModes.push_back(Mode);
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, APath, AFlags, Mode));
}

extern "C" ssize_t write(int AFd, const void* ABuffer, size_t ASize)
{
    struct stat St { };
    if (GWatch && ::fstat(AFd, &St) == 0 && S_ISREG(St.st_mode))
        GModesAtWrite.push_back(St.st_mode & 07777);
    return ::syscall(SYS_write, AFd, ABuffer, ASize);
}

namespace {

mode_t CurrentUmask()
{
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return Mask;
}

// Where the PDF is afterwards.
enum TPdfAfter : std::uint8_t { paOld, paNew, paGone };

// An answer with its PDF written over an old answer and an old PDF while one call fails: a
// failed rename puts back what was replaced; a disk without owners or modes goes on where
// nothing would change hands. Either way the old files stay or both new ones are there.
TEST(CommitFaults, EachFaultLeavesTheOldFilesOrBothNewOnes)
{
    const std::string NoDisk = "(Ein-/Ausgabefehler des Datenträgers)";
    const mode_t NewFileMode = 0666 & ~CurrentUmask();
    struct Case {
        std::string Name;
        TFault Rename {}, Fsync {}, Link {}, Fchown {}, Fchmod {};
        // The old answer's mode when not the one a new file gets, and whether another user
        // owns it (needs root).
        mode_t XmlMode = 0;
        bool ForeignXml = false;
        // A named temporary file is made with mode 0600 and needs fchmod to get its own.
        bool UnnamedOnly = false;
        bool OldPdf = true;
        TPdfAfter Pdf = paOld;
        bool NewXml = false;
        // <X>: the answer's path, <P>: the PDF's, <K>: where the old PDF was kept
        std::string Error = {};
    };
    std::vector<Case> Cases = {
        { .Name = "PDF's flush finds the disk full",
            .Fsync = { 1, 1, ENOSPC },
            .Error = "Die Datei kann nicht geschrieben werden: <P> (Kein Speicherplatz mehr auf "
                     "dem Datenträger)" },
        { .Name = "answer's flush finds the disk full",
            .Fsync = { 2, 1, ENOSPC },
            .Error = "Die Datei kann nicht geschrieben werden: <X> (Kein Speicherplatz mehr auf "
                     "dem Datenträger)" },
        // A rename over an old file is tried twice, the second time without holding it open.
        { .Name = "PDF's rename fails",
            .Rename = { 1, 2, EIO },
            .Error = "Die Datei kann nicht geschrieben werden: <P> " + NoDisk },
        { .Name = "answer's rename fails after the PDF's",
            .Rename = { 2, 2, EIO },
            .Error = "Die Datei kann nicht geschrieben werden: <X> " + NoDisk },
        { .Name = "answer's rename fails after the PDF's, no PDF before",
            .Rename = { 2, 2, EIO },
            .OldPdf = false,
            .Pdf = paGone,
            .Error = "Die Datei kann nicht geschrieben werden: <X> " + NoDisk },
        // A network disk that does not replace a file held open.
        { .Name = "answer's rename refused while the old answer is open",
            .Rename = { 2, 1, EBUSY },
            .Pdf = paNew,
            .NewXml = true,
            .Error = "" },
        // The old PDF is moved aside for the rename and back.
        { .Name = "answer's rename fails after the PDF's, disk without hard links",
            .Rename = { 3, 2, EIO },
            .Link = { 1, 1, EPERM },
            .Error = "Die Datei kann nicht geschrieben werden: <X> " + NoDisk },
        // The disk is gone: what cannot be put back is said, and the old PDF is kept.
        { .Name = "answer's rename and putting back the old PDF fail",
            .Rename = { 2, 3, EIO },
            .Pdf = paNew,
            .Error = "Das PDF \u201E<P>\u201C wurde bereits geschrieben, die Antwort (XML) "
                     "\u201E<X>\u201C jedoch nicht (Ein-/Ausgabefehler des Datenträgers). Eine "
                     "bisherige Antwort unter diesem Namen ist unverändert. Das bisherige PDF "
                     "liegt unter \u201E<K>\u201C." },
        { .Name = "PDF's rename and putting it back fail, disk without hard links",
            .Rename = { 2, 2, EIO },
            .Link = { 1, 1, EPERM },
            .Pdf = paGone,
            .Error = "Die Datei kann nicht geschrieben werden: <P> " + NoDisk
                + ". Die bisherige Datei <P> liegt jetzt unter <K>." },
        // A network disk that does a rename and still reports an error (NFS retrying the call):
        // the rename counts as done, and the old PDF's second name goes only at the end.
        { .Name = "PDF's rename is done, then reports an error",
            .Rename = { 1, 1, EIO, efDone },
            .Pdf = paNew,
            .NewXml = true },
        { .Name = "answer's rename is done, then reports an error",
            .Rename = { 2, 1, EIO, efDone },
            .Pdf = paNew,
            .NewXml = true },
        { .Name = "answer's rename is done on its second try, then reports an error",
            .Rename = { 2, 2, EBUSY, efDone },
            .Pdf = paNew,
            .NewXml = true },
        { .Name = "moving the old PDF aside is done, then reports an error, disk without hard "
                  "links",
            .Rename = { 1, 1, EIO, efDone },
            .Link = { 1, 1, EPERM },
            .Pdf = paNew,
            .NewXml = true },
        { .Name = "answer's rename fails, putting back the old PDF is done, then reports an error",
            .Rename = { 2, 3, EIO, efDone },
            .Error = "Die Datei kann nicht geschrieben werden: <X> " + NoDisk },
        // A name gone while the target stands as it was is no rename done.
        { .Name = "the temporary answer is gone at its rename",
            .Rename = { 2, 1, ENOENT, efSourceLost },
            .Error = "Die Datei kann nicht geschrieben werden: <X> (Datei oder Ordner nicht "
                     "vorhanden)" },
        { .Name = "answer's rename fails, the old PDF's second name is gone when it is put back",
            .Rename = { 2, 3, EIO, efSourceLost },
            .Pdf = paNew,
            .Error = "Das PDF \u201E<P>\u201C wurde bereits geschrieben, die Antwort (XML) "
                     "\u201E<X>\u201C jedoch nicht (Ein-/Ausgabefehler des Datenträgers). Eine "
                     "bisherige Antwort unter diesem Namen ist unverändert." },
    };
    // Every call of fchown() or fchmod() fails as on a disk without owners or modes.
    const std::string OwnerNotKept = " (Der Eigentümer oder die Gruppe der Datei kann nicht "
                                     "beibehalten werden)";
    const std::string ModeNotKept = " (Die Zugriffsrechte der Datei können nicht beibehalten "
                                    "werden)";
    for (const bool Chown : { true, false }) {
        for (const auto& [Errno, Name] : { std::pair { ENOSYS, "ENOSYS" },
                 std::pair { EPERM, "EPERM" }, std::pair { EOPNOTSUPP, "EOPNOTSUPP" } }) {
            const TFault Fails { 1, 1000, Errno };
            const std::string Call
                = std::string(Chown ? "fchown" : "fchmod") + " fails with " + Name;
            Cases.push_back({ .Name = Call + ", nothing would change",
                .Fchown = Chown ? Fails : TFault {},
                .Fchmod = Chown ? TFault {} : Fails,
                .UnnamedOnly = !Chown,
                .Pdf = paNew,
                .NewXml = true });
            Cases.push_back({ .Name = Call + ", it would change",
                .Fchown = Chown ? Fails : TFault {},
                .Fchmod = Chown ? TFault {} : Fails,
                .XmlMode = Chown ? 0 : mode_t { 0600 },
                .ForeignXml = Chown,
                .UnnamedOnly = !Chown,
                .Error = "Die Datei kann nicht geschrieben werden: <X>"
                    + (Chown ? OwnerNotKept : ModeNotKept) });
        }
    }
    for (const bool Named : { false, true }) {
        for (const Case& C : Cases) {
            const std::string Name = C.Name + (Named ? ", named temporary files" : "");
            SCOPED_TRACE(Name);
            if (Named && C.UnnamedOnly)
                continue;
            if (C.ForeignXml && ::geteuid() != 0) {
                std::printf("skipped without root (no file of another owner): %s\n", Name.c_str());
                continue;
            }
            const TTempDir Dir;
            const std::string In = Dir.Write("in.xml", RequestXml());
            const std::string Xml = Dir.Write("antwort.xml", "alte Antwort");
            const std::string Pdf = Dir.Path("antwort.pdf");
            if (C.OldPdf)
                Dir.Write("antwort.pdf", "alte PDF");
            EXPECT_EQ(::chmod(Xml.c_str(), C.XmlMode != 0 ? C.XmlMode : NewFileMode), 0);
            if (C.ForeignXml) {
                EXPECT_EQ(::chown(Xml.c_str(), 4242, 4343), 0);
            }
            struct stat Before { };
            EXPECT_EQ(::stat(Xml.c_str(), &Before), 0);

            GRename = C.Rename;
            GFsync = C.Fsync;
            GLink = C.Link;
            GFchown = C.Fchown;
            GFchmod = C.Fchmod;
            GNoTmpFile = Named;
            const std::string Error = ErrorOf([&] {
                TEEBService::CreateResponseFile(In, Xml, Pdf, TEEBCreateOptions::Default());
            });
            ClearFaults();

            auto After = Snapshot(Dir.Path(""));
            std::string Kept;
            for (auto It = After.begin(); It != After.end();) {
                if (It->first.starts_with(".zemro-")) {
                    EXPECT_TRUE(Kept.empty()) << "second temporary file: " << It->first;
                    EXPECT_EQ(It->second, "file:alte PDF");
                    Kept = Dir.Path(It->first);
                    It = After.erase(It);
                } else {
                    ++It;
                }
            }
            std::string Expected = C.Error;
            for (const auto& [Mark, Path] :
                { std::pair { "<P>", Pdf }, std::pair { "<X>", Xml }, std::pair { "<K>", Kept } })
                for (auto At = Expected.find(Mark); At != std::string::npos;
                     At = Expected.find(Mark))
                    Expected.replace(At, 3, Path);
            EXPECT_EQ(Error, Expected);
            EXPECT_EQ(Kept.empty(), C.Error.find("<K>") == std::string::npos);

            EXPECT_EQ(After.at("in.xml"), "file:" + RequestXml());
            EXPECT_EQ(After.at("antwort.xml").starts_with("file:\xEF\xBB\xBF<?xml"), C.NewXml);
            if (!C.NewXml) {
                EXPECT_EQ(After.at("antwort.xml"), "file:alte Antwort");
            }
            switch (C.Pdf) {
            case paOld: EXPECT_EQ(After.at("antwort.pdf"), "file:alte PDF"); break;
            case paNew: EXPECT_TRUE(After.at("antwort.pdf").starts_with("file:%PDF-1.4\n")); break;
            case paGone: EXPECT_FALSE(After.contains("antwort.pdf")); break;
            }
            EXPECT_EQ(After.size(), C.Pdf == paGone ? 2u : 3u);
            // The answer, old or new, has the old one's owner, group and mode.
            struct stat Now { };
            EXPECT_EQ(::stat(Xml.c_str(), &Now), 0);
            EXPECT_EQ(Now.st_uid, Before.st_uid);
            EXPECT_EQ(Now.st_gid, Before.st_gid);
            EXPECT_EQ(Now.st_mode, Before.st_mode);
        }
    }
}

TEST(CommitFaults, ANamedTemporaryFileIsPrivateUntilItHasItsFinalMode)
{
    const mode_t NewFileMode = 0666 & ~CurrentUmask();
    for (const mode_t OldMode : { mode_t { 0 }, mode_t { 0640 }, mode_t { 0644 } }) {
        SCOPED_TRACE(OldMode == 0 ? "new file" : "file of mode " + std::to_string(OldMode));
        const TTempDir Dir;
        const std::string File = Dir.Path("antwort.xml");
        if (OldMode != 0) {
            Dir.Write("antwort.xml", "alt");
            EXPECT_EQ(::chmod(File.c_str(), OldMode), 0);
        }
        const mode_t Final = OldMode == 0 ? NewFileMode : OldMode;

        GNoTmpFile = GWatch = true;
        EXPECT_EQ(ErrorOf([&] { WriteFileAtomic(File, "neu"); }), "");
        const std::vector<mode_t> Created = GCreatedModes, AtWrite = GModesAtWrite;
        ClearFaults();

        EXPECT_EQ(Created, std::vector<mode_t> { 0600 });
        EXPECT_EQ(AtWrite, std::vector<mode_t> { Final });
        struct stat St { };
        EXPECT_EQ(::stat(File.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 07777, Final);
        EXPECT_EQ(ReadAll(File), "neu");
        EXPECT_EQ(Snapshot(Dir.Path("")).size(), 1u);
    }
}

} // namespace
