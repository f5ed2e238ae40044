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

#if defined(__linux__) || defined(__APPLE__)
#include <sys/xattr.h>
#endif
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {

[[noreturn]] void ThrowFileError(const char* AWhat, const std::string& AFileName, int AErrno)
{
    throw EFileError(std::string(AWhat) + ": " + AFileName + " (" + SystemErrorText(AErrno) + ")");
}

constexpr const char* CannotWrite = "Die Datei kann nicht geschrieben werden";

[[noreturn]] void ThrowFolderError(
    const std::string& AFolder, const std::string& AFileName, int AErrno)
{
    throw EFileError("Der Ordner " + AFolder + " für die Datei " + AFileName
        + " kann nicht angelegt werden (" + SystemErrorText(AErrno) + ")");
}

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

bool SameFile(const struct stat& A, const struct stat& B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Whether two folders, absolute and resolved paths that end in "/", are one: the same path, the
// same device and inode, or paths whose names differ in letter case only, at any level, as a
// disk that ignores case reads them (a FUSE disk gives each spelling an inode of its own).
bool SameFolder(const std::string& A, const std::string& B)
{
    if (A == B)
        return true;
    struct stat StA {
    }, StB {};
    if (::stat(OpenableFolder(A).c_str(), &StA) == 0 && ::stat(OpenableFolder(B).c_str(), &StB) == 0
        && SameFile(StA, StB))
        return true;
    if (A.size() < 2 || B.size() < 2)
        return false;
    const std::string ParentA = FolderPartOf(A.substr(0, A.size() - 1));
    const std::string ParentB = FolderPartOf(B.substr(0, B.size() - 1));
    return SameNameIgnoringCase(std::string_view(A).substr(ParentA.size()),
               std::string_view(B).substr(ParentB.size()))
        && SameFolder(ParentA, ParentB);
}

// Renames AFrom to ATo, which moves the file AFile over AWas, what ATo held before (nullptr:
// nothing); returns the system's error, 0 on success. A rename that reports an error may still
// have been done: a network disk that retries the call (NFS) finds its own first try's work and
// fails. It counts as done when ATo now holds the file, or when AFrom is gone and ATo is there
// but no longer AWas (a FUSE disk may show the moved file under another inode number). AWas is
// known beforehand, so nothing comes between the renames of a commit.
int RenameFile(const std::string& AFrom, const std::string& ATo, const struct stat& AFile,
    const struct stat* AWas)
{
    if (::rename(AFrom.c_str(), ATo.c_str()) == 0)
        return 0;
    const int Error = errno;
    struct stat Now {
    }, From {};
    if (::lstat(ATo.c_str(), &Now) != 0)
        return Error;
    if (SameFile(Now, AFile))
        return 0;
    const bool FromGone = ::lstat(AFrom.c_str(), &From) != 0 && errno == ENOENT;
    return FromGone && !(AWas && SameFile(Now, *AWas)) ? 0 : Error;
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

// Reasons of our own, where the system's error number would not say why.
constexpr const char* FolderLocked = "Der Ordner ist gegen Änderungen gesperrt";
constexpr const char* FileLocked = "Die Datei ist gegen Änderungen gesperrt";
constexpr const char* FileAppendOnly = "Die Datei darf nur ergänzt, nicht ersetzt werden";
constexpr const char* ForeignFileInStickyFolder
    = "Die Datei gehört einem anderen Benutzer, und der Ordner schützt fremde Dateien";
constexpr const char* OwnerNotKept
    = "Der Eigentümer oder die Gruppe der Datei kann nicht beibehalten werden";
constexpr const char* ModeNotKept = "Die Zugriffsrechte der Datei können nicht beibehalten werden";

// What the file system's own flags still allow for a file or folder.
enum TLock : std::uint8_t { lkNone, lkAppendOnly, lkImmutable };

// The append-only and immutable flags of the file or folder at APath, open as AFd (-1: not
// open), whose stat is ASt; lkNone where they cannot be read.
TLock LockOf([[maybe_unused]] const std::string& APath, [[maybe_unused]] int AFd,
    [[maybe_unused]] const struct stat& ASt)
{
#if defined(__linux__) && defined(STATX_ATTR_APPEND)
    // statx needs no open file: a file the user may write but not read is found out too.
    struct statx Sx { };
    constexpr auto Locks = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    if (::statx(AT_FDCWD, APath.c_str(), 0, 0, &Sx) == 0 && (Sx.stx_attributes_mask & Locks) != 0) {
        if ((Sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0)
            return lkImmutable;
        return (Sx.stx_attributes & STATX_ATTR_APPEND) != 0 ? lkAppendOnly : lkNone;
    }
#endif
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
    int Flags = 0; // the call fills an int, whatever the declaration says
    if (AFd < 0 || ::ioctl(AFd, FS_IOC_GETFLAGS, &Flags) != 0)
        return lkNone;
    if ((Flags & FS_IMMUTABLE_FL) != 0)
        return lkImmutable;
    if ((Flags & FS_APPEND_FL) != 0)
        return lkAppendOnly;
#elif defined(UF_IMMUTABLE)
    if ((ASt.st_flags & (UF_IMMUTABLE | SF_IMMUTABLE)) != 0)
        return lkImmutable;
    if ((ASt.st_flags & (UF_APPEND | SF_APPEND)) != 0)
        return lkAppendOnly;
#endif
    return lkNone;
}

// Disks without owners or access rights (FAT, exFAT, NTFS, network shares) refuse to set them,
// and so does the system for an ordinary user. EINVAL: an owner unknown in the process's user
// namespace.
bool CannotSet(int AErrno)
{
    return AErrno == EPERM || AErrno == EINVAL || AErrno == ENOSYS || AErrno == EOPNOTSUPP;
}

// The process's file-creation mask. It can only be read by setting it; for that moment a narrow
// mask keeps any file that another thread creates private.
mode_t FileCreationMask()
{
    const mode_t Mask = ::umask(077);
    ::umask(Mask);
    return Mask;
}

#if defined(__linux__) || defined(__APPLE__)
// Extended attributes: Linux and macOS name the same calls with other arguments.
ssize_t ListAttributes(const std::string& APath, char* ANames, std::size_t ASize)
{
#ifdef __APPLE__
    return ::listxattr(APath.c_str(), ANames, ASize, 0);
#else
    return ::listxattr(APath.c_str(), ANames, ASize);
#endif
}

ssize_t GetAttribute(const std::string& APath, const char* AName, char* AValue, std::size_t ASize)
{
#ifdef __APPLE__
    return ::getxattr(APath.c_str(), AName, AValue, ASize, 0, 0);
#else
    return ::getxattr(APath.c_str(), AName, AValue, ASize);
#endif
}

int SetAttribute(int AFd, const char* AName, const std::string& AValue)
{
#ifdef __APPLE__
    return ::fsetxattr(AFd, AName, AValue.data(), AValue.size(), 0, 0);
#else
    return ::fsetxattr(AFd, AName, AValue.data(), AValue.size(), 0);
#endif
}

// Reads through ARead(buffer, size), which tells the size for an empty buffer, into ABytes;
// false, with errno set, when it fails.
template <typename TRead> bool ReadSized(const TRead& ARead, std::string& ABytes)
{
    for (;;) {
        const ssize_t Size = ARead(nullptr, 0);
        if (Size < 0)
            return false;
        ABytes.resize(static_cast<std::size_t>(Size));
        const ssize_t Got = ARead(ABytes.data(), ABytes.size());
        if (Got >= 0) {
            ABytes.resize(static_cast<std::size_t>(Got));
            return true;
        }
        if (errno != ERANGE) // ERANGE: it grew in between
            return false;
    }
}

#ifdef ENOATTR
constexpr int NoAttribute = ENOATTR;
#else
constexpr int NoAttribute = ENODATA;
#endif
#endif

// One target of CommitFiles on its way: a complete temporary file, then (just before the
// renames) the name it carries. A name that is still there when the object goes is removed;
// so is the old file's second name, but only where the old file is seen under its own.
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
        // A second name of an old file goes only where the old file is seen under its own name;
        // the only copy of one stays.
        if (!FBackup.empty() && !FOldOnlyInBackup && OldInPlace())
            ::unlink(FBackup.c_str());
    }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    const std::string& FileName() const { return FFile.FileName; }
    const std::string& Folder() const { return FFolder; }
    // The target holds the new content.
    bool Replaced() const { return FReplaced; }
    // Where the old file lies while it is no longer under its own name; empty otherwise, and
    // when that name is gone too.
    std::string OldElsewhere() const
    {
        struct stat St { };
        return FOldOnlyInBackup && ::lstat(FBackup.c_str(), &St) == 0 ? FBackup : std::string();
    }

    // Refuses, before anything is made, a target that is no regular file or that the system
    // would not let the user replace, and notes the mode and owner of one that is replaced.
    void Check()
    {
        struct stat FolderSt { };
        const TFd Folder(
            ::open(OpenableFolder(FFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const bool HaveFolder = ::stat(OpenableFolder(FFolder).c_str(), &FolderSt) == 0;
        // A locked folder takes no renames; an append-only one would keep the temporary file.
        if (HaveFolder && LockOf(OpenableFolder(FFolder), Folder.Get(), FolderSt) != lkNone)
            FailBecause(FolderLocked);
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
        // Held open, the old file is freed only when the commit closes it, not in the rename
        // over it: that keeps the moments short in which a crash leaves a name behind.
        FOldFd = TFd(::open(FTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        switch (LockOf(FTarget, FOldFd.Get(), St)) {
        case lkNone: break;
        case lkAppendOnly: FailBecause(FileAppendOnly);
        case lkImmutable: FailBecause(FileLocked);
        }
        // The rename would replace a file that the user may not change itself.
        if (::faccessat(AT_FDCWD, FTarget.c_str(), W_OK, AT_EACCESS) != 0)
            Fail(errno);
        // In a sticky folder (as /tmp) only root and the owner of the file or of the folder
        // replace a file.
        const uid_t Me = ::geteuid();
        if (HaveFolder && (FolderSt.st_mode & S_ISVTX) != 0 && Me != 0 && St.st_uid != Me
            && FolderSt.st_uid != Me)
            FailBecause(ForeignFileInStickyFolder);
        FOld = St;
    }

    // Writes the whole content to a temporary file that already has the target's final mode,
    // owner and attributes, and flushes it to the disk.
    void Prepare()
    {
        Open();
        if (FOld) {
            KeepModeAndOwner(*FOld);
            KeepAttributes();
        } else if (!FTempName.empty()) {
            GiveNewFileMode();
        }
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
        if (::fstat(FFd.Get(), &FNew) != 0)
            Fail(errno);
    }

    // Gives the temporary file a name, if it has none yet; returns the system's error, 0 on
    // success.
    int Name() { return FTempName.empty() ? LinkUnderFreshName() : 0; }

    // Keeps the old file under a second name until the whole commit is through, so that it can
    // be put back; returns the system's error, 0 on success.
    int KeepOld()
    {
        if (!FOld)
            return 0;
        for (int Attempt = 0; Attempt < 100; ++Attempt) {
            std::string Name = TempNameIn(FFolder);
            if (::link(FTarget.c_str(), Name.c_str()) == 0) {
                FBackup = std::move(Name);
                return 0;
            }
            if (errno != EEXIST)
                break;
        }
        // A disk without hard links: the old file is moved aside at the rename instead.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK) {
            FMoveAside = true;
            FOldFd = TFd(); // moved aside, it is not freed anyway
            return 0;
        }
        return errno;
    }

    // Renames the temporary file over the target; returns the system's error, 0 on success.
    int Replace()
    {
        if (FMoveAside) {
            std::string Name = TempNameIn(FFolder);
            struct stat St { };
            for (int Attempt = 0; Attempt < 100 && ::lstat(Name.c_str(), &St) == 0; ++Attempt)
                Name = TempNameIn(FFolder);
            if (const int Error = RenameFile(FTarget, Name, *FOld, nullptr))
                return Error;
            FBackup = std::move(Name);
            FOldOnlyInBackup = true;
        }
        // The old file stands at the target unless it was moved aside.
        const struct stat* Was = FOld && !FMoveAside ? &*FOld : nullptr;
        int Error = RenameFile(FTempName, FTarget, FNew, Was);
        // Network disks may refuse to replace a file that is open: once more without.
        if (Error != 0 && FOldFd.Get() >= 0) {
            FOldFd = TFd();
            Error = RenameFile(FTempName, FTarget, FNew, Was);
        }
        if (Error != 0)
            return Error;
        FTempName.clear();
        FReplaced = true;
        FOldOnlyInBackup = !FBackup.empty();
        return 0;
    }

    // Undoes Replace: the old file goes back under its name, or the new one is removed where
    // there was none; returns the system's error, 0 on success.
    int Restore()
    {
        if (FOldOnlyInBackup) {
            // The target holds the new file, or nothing where the old one was moved aside and
            // the new one's rename failed.
            if (const int Error = RenameFile(FBackup, FTarget, *FOld, FReplaced ? &FNew : nullptr))
                return Error;
            FBackup.clear();
            FOldOnlyInBackup = false;
        } else if (FReplaced && !FOld && ::unlink(FTarget.c_str()) != 0) {
            return errno;
        }
        FReplaced = false;
        return 0;
    }

    // Once the whole commit is through, the old file's second name goes.
    void DropOld()
    {
        if (!FBackup.empty())
            ::unlink(FBackup.c_str());
        FBackup.clear();
        FOldOnlyInBackup = false;
    }

    [[noreturn]] void Fail(int AErrno) const { ThrowFileError(CannotWrite, FileName(), AErrno); }

private:
    [[noreturn]] void FailBecause(const char* AReason) const
    {
        throw EFileError(std::string(CannotWrite) + ": " + FileName() + " (" + AReason + ")");
    }

    // The temporary file cannot be made. Where the folder takes no new file, the folder is
    // named: the file the user chose may well be another one in it.
    [[noreturn]] void FailToCreate(int AErrno) const
    {
        if (AErrno == EACCES || AErrno == EPERM || AErrno == EROFS)
            throw EFileError("Im Ordner " + OpenableFolder(FFolder)
                + " kann keine Datei angelegt werden (" + SystemErrorText(AErrno)
                + "). Bitte wählen Sie einen anderen Ordner.");
        Fail(AErrno);
    }

    // The old file still stands under its own name.
    bool OldInPlace() const
    {
        struct stat St { };
        return FOld && ::lstat(FTarget.c_str(), &St) == 0 && SameFile(St, *FOld);
    }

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
                FailToCreate(errno);
        }
#endif
        // File systems without unnamed files get a named one, which no one else may open
        // before it has its final mode.
        for (int Attempt = 0; Attempt < 100; ++Attempt) {
            std::string Name = TempNameIn(FFolder);
            FFd = TFd(::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (FFd.Get() >= 0) {
                FTempName = std::move(Name);
                return;
            }
            if (errno != EEXIST)
                break;
        }
        FailToCreate(errno);
    }

    // The named temporary file gets the mode that open() gives a new file; a disk without
    // modes keeps its own.
    void GiveNewFileMode()
    {
        if (::fchmod(FFd.Get(), 0666 & ~FileCreationMask()) != 0 && !CannotSet(errno))
            Fail(errno);
    }

    // Owner, group and mode of the old file. Where the system cannot set them, that is fine
    // only if the temporary file already has them.
    void KeepModeAndOwner(const struct stat& AOld)
    {
        const auto Now = [this] {
            struct stat St { };
            if (::fstat(FFd.Get(), &St) != 0)
                Fail(errno);
            return St;
        };
        if (::fchown(FFd.Get(), AOld.st_uid, AOld.st_gid) != 0) {
            if (!CannotSet(errno))
                Fail(errno);
            const struct stat St = Now();
            if (St.st_uid != AOld.st_uid || St.st_gid != AOld.st_gid)
                FailBecause(OwnerNotKept);
        }
        // Set-user-ID and set-group-ID bits are never carried over to an answer.
        const mode_t Mode = AOld.st_mode & 01777;
        if (::fchmod(FFd.Get(), Mode) != 0) {
            if (!CannotSet(errno))
                Fail(errno);
            if ((Now().st_mode & 07777) != Mode)
                FailBecause(ModeNotKept);
        }
    }

    // The old file's extended attributes, its access control list among them (restoring it
    // also sets the group bits back to its mask). The list and the user's own attributes must
    // come along; the system's (security.*, trusted.*) where the process may set them. macOS
    // keeps access control lists apart from the attributes: there they are not carried over.
    void KeepAttributes()
    {
#if defined(__linux__) || defined(__APPLE__)
        const auto NotAllowed = [](int AErrno) {
            return AErrno == EPERM || AErrno == EACCES || AErrno == EOPNOTSUPP || AErrno == ENOTSUP;
        };
        std::string Names;
        if (!ReadSized([this](char* ABuffer,
                           std::size_t ASize) { return ListAttributes(FTarget, ABuffer, ASize); },
                Names)) {
            if (errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS)
                return;
            Fail(errno);
        }
        constexpr const char* AccessAcl = "system.posix_acl_access";
        [[maybe_unused]] bool HadAcl = false;
        for (std::size_t At = 0; At < Names.size();) {
            const std::string Name = Names.c_str() + At;
            At += Name.size() + 1;
            if (Name.empty())
                continue;
            HadAcl = HadAcl || Name == AccessAcl;
            const bool Needed = Name == AccessAcl || Name.starts_with("user.");
            std::string Value;
            if (!ReadSized(
                    [&](char* ABuffer, std::size_t ASize) {
                        return GetAttribute(FTarget, Name.c_str(), ABuffer, ASize);
                    },
                    Value)) {
                if (errno == NoAttribute || (!Needed && NotAllowed(errno)))
                    continue;
                Fail(errno);
            }
            if (SetAttribute(FFd.Get(), Name.c_str(), Value) != 0 && (Needed || !NotAllowed(errno)))
                Fail(errno);
        }
#ifdef __linux__
        // The temporary file took the folder's default access control list; a file that had
        // none keeps having none, so no one gains access to it.
        // Its mode, set before, stays: the list's mask was the group bits.
        if (!HadAcl && ::fgetxattr(FFd.Get(), AccessAcl, nullptr, 0) >= 0
            && ::fremovexattr(FFd.Get(), AccessAcl) != 0)
            Fail(errno);
#endif
#endif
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
    TFd FOldFd;
    TFd FFd;
    // The complete temporary file, to know it by at the rename.
    struct stat FNew { };
    std::string FTempName;
    // A second name of the old file (a hard link, or the old file itself moved aside).
    std::string FBackup;
    bool FMoveAside = false;
    bool FOldOnlyInBackup = false;
    bool FReplaced = false;
};

// Every replaced file of APending from AFailed on back, the last first, then the error of
// AFailed's rename AError. Where an old file cannot be put back, the message says which files
// are new and where the old one lies.
[[noreturn]] void UndoCommit(
    const std::vector<std::unique_ptr<TPendingFile>>& APending, std::size_t AFailed, int AError)
{
    for (std::size_t J = AFailed + 1; J-- > 0;) {
        if (APending[J]->Restore() == 0)
            continue;
        const std::size_t Replaced = J + (APending[J]->Replaced() ? 1 : 0);
        const std::string Kept = APending[J]->OldElsewhere();
        std::string Message = std::string(CannotWrite) + ": " + APending[AFailed]->FileName() + " ("
            + SystemErrorText(AError) + ").";
        for (std::size_t K = 0; K < Replaced; ++K)
            Message += (K == 0 ? " Bereits neu geschrieben: " : ", ") + APending[K]->FileName();
        if (Replaced > 0)
            Message += ".";
        if (!Kept.empty())
            Message += " Die bisherige Datei " + APending[J]->FileName() + " liegt jetzt unter "
                + Kept + ".";
        throw EPartlyCommitted(Message, Replaced, SystemErrorText(AError), Kept);
    }
    APending[AFailed]->Fail(AError);
}

} // namespace

bool SameFileSeen(const struct stat& A, const struct stat& B)
{
    if (A.st_ino != B.st_ino)
        return false;
#ifdef __APPLE__
    const auto& TimeA = A.st_mtimespec;
    const auto& TimeB = B.st_mtimespec;
#else
    const auto& TimeA = A.st_mtim;
    const auto& TimeB = B.st_mtim;
#endif
    return A.st_dev == B.st_dev
        || (S_ISREG(A.st_mode) && S_ISREG(B.st_mode) && A.st_size == B.st_size
            && TimeA.tv_sec == TimeB.tv_sec && TimeA.tv_nsec == TimeB.tv_nsec);
}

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
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP: return "Vom Dateisystem nicht unterstützt";
#endif
    case ENOSYS: return "Vom System oder Dateisystem nicht unterstützt";
    case EMLINK: return "Zu viele Verknüpfungen";
    case ENXIO:
    case ENODEV: return "Gerät nicht vorhanden";
    case ESTALE: return "Die Verbindung zum Netzlaufwerk ist veraltet";
    case ENOTCONN: return "Der Datenträger ist nicht mehr verbunden";
    case ETIMEDOUT: return "Der Datenträger antwortet nicht (Zeitüberschreitung)";
    case EHOSTDOWN:
    case EHOSTUNREACH: return "Der Rechner des Netzlaufwerks ist nicht erreichbar";
    case ENETDOWN:
    case ENETUNREACH: return "Das Netzwerk ist nicht erreichbar";
    case ECONNREFUSED: return "Das Netzlaufwerk verweigert die Verbindung";
    case ECONNABORTED:
    case ECONNRESET: return "Die Verbindung zum Netzlaufwerk wurde unterbrochen";
    case ENOLINK: return "Die Verbindung zum Datenträger ist getrennt";
    case EPROTO: return "Übertragungsfehler zum Datenträger";
    case ENOLCK: return "Keine Dateisperre verfügbar";
    case EAGAIN: return "Vorübergehend nicht möglich, bitte erneut versuchen";
    case EINTR: return "Der Vorgang wurde unterbrochen";
    case ECANCELED: return "Der Vorgang wurde abgebrochen";
    case EOVERFLOW: return "Die Datei ist zu groß";
    case E2BIG: return "Ein Zusatzattribut der Datei ist zu groß";
#ifdef EREMOTEIO
    case EREMOTEIO: return "Ein-/Ausgabefehler des entfernten Datenträgers";
#endif
#ifdef ECOMM
    case ECOMM: return "Übertragungsfehler zum Datenträger";
#endif
#ifdef ENOMEDIUM
    case ENOMEDIUM: return "Kein Datenträger eingelegt";
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE: return "Falscher Datenträgertyp";
#endif
#ifdef EUCLEAN
    case EUCLEAN: return "Das Dateisystem ist beschädigt";
#endif
#ifdef EKEYEXPIRED
    case EKEYEXPIRED: return "Die Anmeldung am Netzlaufwerk ist abgelaufen";
#endif
    default: return "Systemfehler " + std::to_string(AErrno);
    }
}

namespace {

// Opens the regular file AFileName without waiting on anything else: roRead with AFd open, or
// what was found instead. ASize is its size as the system tells it.
TReadOutcome OpenRegularFile(
    const std::string& AFileName, std::size_t AMaxBytes, TFd& AFd, std::size_t& ASize)
{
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
    ASize = static_cast<std::size_t>(St.st_size);
    AFd = std::move(Fd);
    return roRead;
}

} // namespace

TReadOutcome ReadRegularFile(
    const std::string& AFileName, std::size_t AMaxBytes, std::string& ABytes)
{
    ABytes.clear();
    TFd Fd;
    std::size_t Size = 0;
    const TReadOutcome Outcome = OpenRegularFile(AFileName, AMaxBytes, Fd, Size);
    if (Outcome != roRead)
        return Outcome;
    // One byte past the bound is enough to tell that the file grew beyond it. The told size
    // is room for the whole file, unless it grows or tells 0 as those under /proc do.
    const std::size_t Limit = AMaxBytes == SIZE_MAX ? AMaxBytes : AMaxBytes + 1;
    ABytes.resize(std::min(Limit, std::max<std::size_t>(Size + 1, 1 << 16)));
    std::size_t Got = 0;
    for (;;) {
        if (Got == ABytes.size()) {
            if (Got == Limit) {
                ABytes.clear();
                return roTooLarge;
            }
            ABytes.resize(Got + std::min(Got, Limit - Got)); // twice the room, up to the bound
        }
        const ssize_t Read = ::read(Fd.Get(), ABytes.data() + Got, ABytes.size() - Got);
        if (Read < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("Die Datei kann nicht gelesen werden", AFileName, errno);
        }
        if (Read == 0)
            break;
        Got += static_cast<std::size_t>(Read);
    }
    ABytes.resize(Got);
    return roRead;
}

std::string ReadFileBytes(const std::string& AFileName, std::size_t AMaxBytes)
{
    constexpr const char* CannotOpen = "Die Datei kann nicht geöffnet werden";
    std::string Bytes;
    switch (ReadRegularFile(AFileName, AMaxBytes, Bytes)) {
    case roRead: break;
    case roMissing: ThrowFileError(CannotOpen, AFileName, ENOENT);
    case roNotAFile:
        throw EFileError(std::string(CannotOpen) + ": " + AFileName + " (keine Datei)");
    case roTooLarge: ThrowFileError("Die Datei kann nicht gelesen werden", AFileName, EFBIG);
    }
    return Bytes;
}

bool FileExists(const std::string& AFileName)
{
    struct stat St { };
    return ::stat(AFileName.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

TTargetMatch MatchTargets(const std::string& AFirst, const std::string& ASecond)
{
    const std::string First = ResolveLinks(AFirst);
    const std::string Second = ResolveLinks(ASecond);
    struct stat A {
    }, B {};
    if (::stat(First.c_str(), &A) == 0 && ::stat(Second.c_str(), &B) == 0 && SameFileSeen(A, B))
        return tmSameFile;
    // Names that differ in letter case only are one file on many disks (macOS's usual ones, FAT
    // and exFAT sticks, network shares), and a FUSE disk may give each spelling an inode number
    // of its own: on every disk they are case twins.
    const std::string FirstPath = ComparablePath(First);
    const std::string SecondPath = ComparablePath(Second);
    const std::string FirstFolder = FolderPartOf(FirstPath);
    const std::string SecondFolder = FolderPartOf(SecondPath);
    if (FirstPath == SecondPath)
        return tmSameFile;
    return SameNameIgnoringCase(
               FirstPath.substr(FirstFolder.size()), SecondPath.substr(SecondFolder.size()))
            && SameFolder(FirstFolder, SecondFolder)
        ? tmCaseTwin
        : tmNone;
}

void ForceDirectoriesOf(const std::string& AFileName)
{
    const std::string Folder = FolderPartOf(AFileName);
    // Each folder on the way, parents first; one that is there is passed.
    for (std::size_t End = Folder.find('/', 1); End != std::string::npos;
         End = Folder.find('/', End + 1)) {
        const std::string Part = Folder.substr(0, End + 1);
        struct stat St { };
        if (::stat(Part.c_str(), &St) == 0 && S_ISDIR(St.st_mode))
            continue;
        if (::mkdir(Part.c_str(), 0777) == 0)
            continue;
        int Error = errno;
        if (Error == EEXIST) { // made meanwhile, or something else than a folder
            if (::stat(Part.c_str(), &St) == 0 && S_ISDIR(St.st_mode))
                continue;
            Error = ENOTDIR;
        }
        ThrowFolderError(Part, AFileName, Error);
    }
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
    // Names and second names first, so that the renames follow one another with nothing in
    // between: only a crash there parts a new file from the old ones.
    for (const auto& File : Pending)
        if (const int Error = File->Name())
            File->Fail(Error);
    for (std::size_t I = 0; I + 1 < Pending.size(); ++I)
        if (const int Error = Pending[I]->KeepOld())
            Pending[I]->Fail(Error);
    for (std::size_t I = 0; I < Pending.size(); ++I)
        if (const int Error = Pending[I]->Replace())
            UndoCommit(Pending, I, Error);
    for (const auto& File : Pending)
        File->DropOld();
    // Each folder is flushed once, after all renames. They are done and visible; a folder that
    // cannot be flushed changes nothing about that, so its error is not reported.
    std::vector<std::string> Flushed;
    for (const auto& File : Pending) {
        if (std::find(Flushed.begin(), Flushed.end(), File->Folder()) != Flushed.end())
            continue;
        Flushed.push_back(File->Folder());
        TFd Folder(
            ::open(OpenableFolder(File->Folder()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (Folder.Get() >= 0)
            ::fsync(Folder.Get());
    }
}

void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes)
{
    const TFileToCommit File { AFileName, ABytes };
    CommitFiles({ &File, 1 });
}
