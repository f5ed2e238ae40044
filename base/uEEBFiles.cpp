#include "uEEBFiles.h"

#include "uEEBText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void ThrowFileError(const char* AWhat, const std::string& AFileName, int AErrno)
{
    throw EFileError(std::string(AWhat) + ": " + AFileName + " (" + SystemErrorText(AErrno) + ")");
}

constexpr const char* CannotWrite = "Die Datei kann nicht geschrieben werden";

// Closes a POSIX file descriptor on every path.
class TFd {
public:
    explicit TFd(int AFd = -1)
        : FFd(AFd)
    {
    }
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd& operator=(TFd&& AOther) noexcept
    {
        if (this != &AOther) {
            if (FFd >= 0)
                ::close(FFd);
            FFd = AOther.Release();
        }
        return *this;
    }
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

std::string FolderPartOf(const std::string& AFileName)
{
    const auto Slash = AFileName.rfind('/');
    return Slash == std::string::npos ? std::string() : AFileName.substr(0, Slash + 1);
}

// The folder as a path that open() takes: "." for a bare file name.
std::string OpenableFolder(const std::string& AFolder) { return AFolder.empty() ? "." : AFolder; }

// The path that AFileName finally names once symbolic links in its last part are followed; a
// link to nothing gives where it points, since the file is then made there. A path that
// cannot be looked at comes back as it is: opening it reports why.
std::string ResolveLinks(const std::string& AFileName)
{
    std::string Path = AFileName;
    for (int Hops = 0;; ++Hops) {
        struct stat St { };
        if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode))
            return Path;
        if (Hops == 40) // the system's own bound
            ThrowFileError(CannotWrite, AFileName, ELOOP);
        std::string Target(static_cast<std::size_t>(St.st_size) + 1, '\0');
        const ssize_t Length = ::readlink(Path.c_str(), Target.data(), Target.size());
        if (Length < 0 || static_cast<std::size_t>(Length) >= Target.size())
            return Path;
        Target.resize(static_cast<std::size_t>(Length));
        Path = Target.starts_with('/') ? Target : FolderPartOf(Path) + Target;
    }
}

// An absolute path with ".", ".." and links resolved as far as the path exists.
std::string ComparablePath(const std::string& AFileName)
{
    std::error_code Error;
    std::filesystem::path Path = std::filesystem::absolute(AFileName, Error);
    if (Error)
        Path = AFileName;
    const std::filesystem::path Resolved = std::filesystem::weakly_canonical(Path, Error);
    return (Error ? Path.lexically_normal() : Resolved).string();
}

std::string RandomSuffix()
{
    static std::random_device Random;
    char Suffix[16];
    std::snprintf(Suffix, sizeof Suffix, "%08x", static_cast<unsigned>(Random()));
    return Suffix;
}

// A fresh name beside the target for a temporary file, short so that it fits wherever the
// target's own name fits.
std::string TempNameIn(const std::string& AFolder)
{
    return AFolder + ".zemro-" + RandomSuffix() + ".tmp";
}

// One target of CommitFiles on its way: a complete temporary file, then (just before the
// rename) the name it carries. A name that is still there when the object goes is removed.
class TPendingFile {
public:
    TPendingFile(const TFileToCommit& AFile, std::string ATarget)
        : FFile(AFile)
        , FTarget(std::move(ATarget))
        , FFolder(FolderPartOf(FTarget))
    {
    }
    ~TPendingFile()
    {
        if (!FTempName.empty())
            ::unlink(FTempName.c_str());
    }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    const std::string& FileName() const { return FFile.FileName; }

    // Refuses, before anything is made, a target that is no regular file or that the user
    // may not write, and notes the mode and owner of one that is replaced.
    void Check()
    {
        struct stat St { };
        if (::lstat(FTarget.c_str(), &St) != 0) {
            if (errno != ENOENT)
                Fail(errno);
            return;
        }
        if (S_ISDIR(St.st_mode))
            Fail(EISDIR);
        if (!S_ISREG(St.st_mode))
            throw EFileError(std::string(CannotWrite) + ": " + FileName() + " (keine Datei)");
        // The rename would replace a file that the user may not change itself.
        if (::faccessat(AT_FDCWD, FTarget.c_str(), W_OK, AT_EACCESS) != 0)
            Fail(errno);
        FOld = St;
    }

    // Writes the whole content to a temporary file and flushes it to the disk.
    void Prepare()
    {
        Open();
        if (FOld)
            KeepModeAndOwner(*FOld);
        const std::string_view Bytes = FFile.Bytes;
        std::size_t Done = 0;
        while (Done < Bytes.size()) {
            const ssize_t Put = ::write(FFd.Get(), Bytes.data() + Done, Bytes.size() - Done);
            if (Put < 0) {
                if (errno == EINTR)
                    continue;
                Fail(errno);
            }
            Done += static_cast<std::size_t>(Put);
        }
        if (::fsync(FFd.Get()) != 0)
            Fail(errno);
    }

    // Gives the temporary file a name (if it has none yet) and renames it over the target;
    // returns the system's error, 0 on success.
    int Replace()
    {
        if (FTempName.empty())
            if (const int Error = LinkUnderFreshName())
                return Error;
        if (::rename(FTempName.c_str(), FTarget.c_str()) != 0)
            return errno;
        FTempName.clear();
        FFd = TFd(); // close
        // The rename is done and visible; a folder that cannot be flushed changes nothing about
        // that, so its error is not reported.
        TFd Folder(::open(OpenableFolder(FFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (Folder.Get() >= 0)
            ::fsync(Folder.Get());
        return 0;
    }

    [[noreturn]] void Fail(int AErrno) const { ThrowFileError(CannotWrite, FileName(), AErrno); }

private:
    void Open()
    {
        const std::string Folder = OpenableFolder(FFolder);
#ifdef O_TMPFILE
        // Without a name, a temporary file vanishes with the process, however it ends. It gets
        // its name at the end through /proc, so it is used only where /proc is there.
        static const bool CanName = ::access("/proc/self/fd", X_OK) == 0;
        if (CanName) {
            FFd = TFd(::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
            if (FFd.Get() >= 0)
                return;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                Fail(errno);
        }
#endif
        // File systems without unnamed files get a named one.
        for (int Attempt = 0; Attempt < 100; ++Attempt) {
            std::string Name = TempNameIn(FFolder);
            FFd = TFd(::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (FFd.Get() >= 0) {
                FTempName = std::move(Name);
                return;
            }
            if (errno != EEXIST)
                break;
        }
        Fail(errno);
    }

    void KeepModeAndOwner(const struct stat& AOld)
    {
        // Only a process allowed to (as root) gives the file back to its owner; the group alone
        // may still be allowed. EINVAL: an owner unknown in the process's user namespace.
        const auto Refused = [] { return errno == EPERM || errno == EINVAL; };
        if (::fchown(FFd.Get(), AOld.st_uid, AOld.st_gid) != 0) {
            if (!Refused())
                Fail(errno);
            if (::fchown(FFd.Get(), static_cast<uid_t>(-1), AOld.st_gid) != 0 && !Refused())
                Fail(errno);
        }
        // Set-user-ID and set-group-ID bits are never carried over to an answer.
        if (::fchmod(FFd.Get(), AOld.st_mode & 01777) != 0)
            Fail(errno);
    }

    int LinkUnderFreshName()
    {
#ifdef O_TMPFILE
        char FdPath[64];
        std::snprintf(FdPath, sizeof FdPath, "/proc/self/fd/%d", FFd.Get());
        for (int Attempt = 0; Attempt < 100; ++Attempt) {
            std::string Name = TempNameIn(FFolder);
            if (::linkat(AT_FDCWD, FdPath, AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                FTempName = std::move(Name);
                return 0;
            }
            if (errno != EEXIST)
                break;
        }
        return errno;
#else
        return EINVAL;
#endif
    }

    const TFileToCommit& FFile;
    std::string FTarget;
    std::string FFolder;
    std::optional<struct stat> FOld;
    TFd FFd;
    std::string FTempName;
};

} // namespace

std::string SystemErrorText(int AErrno)
{
    switch (AErrno) {
    case ENOENT: return "Datei oder Ordner nicht vorhanden";
    case EACCES: return "Zugriff verweigert";
    case EPERM: return "Vorgang nicht erlaubt";
    case ENOSPC: return "Kein Speicherplatz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherplatz-Kontingent erschöpft";
    case EROFS: return "Der Datenträger ist schreibgeschützt";
    case EISDIR: return "Ist ein Ordner";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG: return "Der Name ist zu lang";
    case ELOOP: return "Zu viele symbolische Verknüpfungen";
    case EEXIST: return "Die Datei existiert bereits";
    case EBUSY: return "Datei oder Gerät ist belegt";
    case ETXTBSY: return "Die Datei wird gerade ausgeführt";
    case EMFILE:
    case ENFILE: return "Zu viele offene Dateien";
    case ENOMEM: return "Nicht genügend Arbeitsspeicher";
    case EIO: return "Ein-/Ausgabefehler des Datenträgers";
    case EXDEV: return "Nicht auf demselben Datenträger";
    case EFBIG: return "Die Datei ist zu groß";
    case EINVAL: return "Ungültiger Name oder vom Dateisystem nicht unterstützt";
    case EOPNOTSUPP: return "Vom Dateisystem nicht unterstützt";
    case EMLINK: return "Zu viele Verknüpfungen";
    case ENXIO:
    case ENODEV: return "Gerät nicht vorhanden";
    case ESTALE: return "Die Verbindung zum Netzlaufwerk ist veraltet";
    default: return "Systemfehler " + std::to_string(AErrno);
    }
}

TInputFile::~TInputFile()
{
    if (FFd >= 0)
        ::close(FFd);
}

TReadOutcome TInputFile::Open(const std::string& AFileName, std::uintmax_t AMaxBytes)
{
    FFileName = AFileName;
    // O_NONBLOCK: a FIFO without a writer must not keep the open waiting; O_NOCTTY: a terminal
    // opened by mistake must not become the program's own.
    TFd Fd(::open(AFileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (Fd.Get() < 0) {
        const int Error = errno;
        if (Error == ENOENT || Error == ENOTDIR)
            return roMissing;
        // A socket cannot be opened at all.
        struct stat St { };
        if (::stat(AFileName.c_str(), &St) == 0 && !S_ISREG(St.st_mode))
            return roNotAFile;
        ThrowFileError("Die Datei kann nicht geöffnet werden", AFileName, Error);
    }
    struct stat St { };
    if (::fstat(Fd.Get(), &St) != 0)
        ThrowFileError("Die Datei kann nicht gelesen werden", AFileName, errno);
    if (!S_ISREG(St.st_mode))
        return roNotAFile;
    if (static_cast<std::uintmax_t>(St.st_size) > AMaxBytes)
        return roTooLarge;
    // One byte past the bound is enough to tell that the file grew beyond it.
    FLeft = AMaxBytes == UINTMAX_MAX ? AMaxBytes : AMaxBytes + 1;
    FFd = Fd.Release();
    return roRead;
}

std::size_t TInputFile::Read(char* ABuffer, std::size_t ALength)
{
    constexpr std::size_t BufferSize = 1 << 16;
    if (FBufferPos == FBufferEnd) {
        // A large read needs no buffer; a small one refills it.
        if (ALength >= BufferSize)
            return ReadFile(ABuffer, ALength);
        FBuffer.resize(BufferSize);
        FBufferPos = 0;
        FBufferEnd = ReadFile(FBuffer.data(), FBuffer.size());
    }
    const std::size_t N = std::min(ALength, FBufferEnd - FBufferPos);
    std::memcpy(ABuffer, FBuffer.data() + FBufferPos, N);
    FBufferPos += N;
    return N;
}

std::size_t TInputFile::ReadFile(char* ABuffer, std::size_t ALength)
{
    if (FTooLarge)
        return 0;
    for (;;) {
        const ssize_t Got = ::read(FFd, ABuffer, std::min<std::uintmax_t>(ALength, FLeft));
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("Die Datei kann nicht gelesen werden", FFileName, errno);
        }
        FLeft -= static_cast<std::uintmax_t>(Got);
        if (FLeft == 0) {
            FTooLarge = true;
            return 0;
        }
        return static_cast<std::size_t>(Got);
    }
}

TReadOutcome ReadRegularFile(
    const std::string& AFileName, std::size_t AMaxBytes, std::string& ABytes)
{
    ABytes.clear();
    TInputFile File;
    const TReadOutcome Outcome = File.Open(AFileName, AMaxBytes);
    if (Outcome != roRead)
        return Outcome;
    char Buffer[1 << 16];
    while (const std::size_t Got = File.Read(Buffer, sizeof Buffer))
        ABytes.append(Buffer, Got);
    if (File.TooLarge()) {
        ABytes.clear();
        return roTooLarge;
    }
    return roRead;
}

void TInputFile::OpenOrThrow(const std::string& AFileName)
{
    constexpr const char* CannotOpen = "Die Datei kann nicht geöffnet werden";
    switch (Open(AFileName, UINTMAX_MAX)) {
    case roRead: break;
    case roMissing: ThrowFileError(CannotOpen, AFileName, ENOENT);
    case roNotAFile:
    case roTooLarge: // no file is larger than the largest number
        throw EFileError(std::string(CannotOpen) + ": " + AFileName + " (keine Datei)");
    }
}

std::string ReadFileBytes(const std::string& AFileName)
{
    TInputFile File;
    File.OpenOrThrow(AFileName);
    std::string Bytes;
    char Buffer[1 << 16];
    while (const std::size_t Got = File.Read(Buffer, sizeof Buffer))
        Bytes.append(Buffer, Got);
    return Bytes;
}

bool FileExists(const std::string& AFileName)
{
    struct stat St { };
    return ::stat(AFileName.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool SameTargetFile(const std::string& AFirst, const std::string& ASecond)
{
    const std::string First = ResolveLinks(AFirst);
    const std::string Second = ResolveLinks(ASecond);
    struct stat A {
    }, B {};
    const bool FirstExists = ::stat(First.c_str(), &A) == 0;
    const bool SecondExists = ::stat(Second.c_str(), &B) == 0;
    if (FirstExists && SecondExists)
        return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
    const std::string FirstPath = ComparablePath(First);
    const std::string SecondPath = ComparablePath(Second);
    if (FirstPath == SecondPath)
        return true;
    // Where neither exists yet, names that differ in case only are taken for one file: many
    // folders ignore case (macOS's usual disks, FAT drives, network shares).
    return !FirstExists && !SecondExists && FolderPartOf(FirstPath) == FolderPartOf(SecondPath)
        && SameText(FirstPath, SecondPath);
}

void ForceDirectoriesOf(const std::string& AFileName)
{
    const std::string Folder = FolderPartOf(AFileName);
    if (Folder.empty())
        return;
    std::error_code Ignored;
    std::filesystem::create_directories(Folder, Ignored);
}

void CommitFiles(std::span<const TFileToCommit> AFiles)
{
    std::vector<std::unique_ptr<TPendingFile>> Pending;
    for (const TFileToCommit& File : AFiles)
        Pending.push_back(std::make_unique<TPendingFile>(File, ResolveLinks(File.FileName)));
    for (const auto& File : Pending)
        File->Check();
    for (const auto& File : Pending)
        File->Prepare();
    for (std::size_t I = 0; I < Pending.size(); ++I) {
        const int Error = Pending[I]->Replace();
        if (Error == 0)
            continue;
        if (I == 0)
            Pending[I]->Fail(Error);
        throw EPartlyCommitted(std::string(CannotWrite) + ": " + Pending[I]->FileName() + " ("
                + SystemErrorText(Error) + ")",
            I, SystemErrorText(Error));
    }
}

void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes)
{
    const TFileToCommit File { AFileName, ABytes };
    CommitFiles({ &File, 1 });
}
