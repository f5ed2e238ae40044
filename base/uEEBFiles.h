// Files: reading a regular file without waiting on anything else, and replacing one or two
// files together, all or nothing, so that a failure or a crash never leaves a file half written.
#pragma once

#include "uEEBTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>

// The German reason for a system error number, as file errors show it; "Systemfehler <n>"
// for a number without a text of its own.
std::string SystemErrorText(int AErrno);

// What ReadRegularFile found at a path.
enum TReadOutcome : std::uint8_t { roRead, roMissing, roNotAFile, roTooLarge };

// Reads the regular file AFileName whole into ABytes when it holds at most AMaxBytes. Nothing
// at the path (a dangling link too) gives roMissing; a folder, FIFO, device or socket
// roNotAFile, found without waiting for a writer; a larger file roTooLarge, told by its size
// before reading or, for a file that grows, once reading passes the bound. ABytes is empty
// unless roRead. Throws EFileError for every other failure.
TReadOutcome ReadRegularFile(
    const std::string& AFileName, std::size_t AMaxBytes, std::string& ABytes);

// ReadRegularFile that throws EFileError naming the path and the reason for anything but a
// regular file of at most AMaxBytes.
std::string ReadFileBytes(const std::string& AFileName, std::size_t AMaxBytes);

// True for an existing regular file (symbolic links followed; a folder is no file).
bool FileExists(const std::string& AFileName);

// True when A and B are one file: the same device and inode, or, for regular files, the same
// inode, size and modification time on two devices, as one file seen through two mounts (a
// FUSE mount such as bindfs gives the folder it shows a device number of its own).
bool SameFileSeen(const struct stat& A, const struct stat& B);

// Whether writing to AFirst and to ASecond would or may reach the same file; the surer match is
// the greater.
enum TTargetMatch : std::uint8_t {
    tmNone,
    // Paths that differ in letter case only (see SameNameIgnoringCase), folders included: one
    // file on a disk that ignores case, two on others.
    tmCaseTwin,
    // One file (SameFileSeen) once symbolic links are followed, or one path once links, "." and
    // ".." are resolved.
    tmSameFile,
};
// Throws EFileError for a path with too many links.
TTargetMatch MatchTargets(const std::string& AFirst, const std::string& ASecond);

// Creates the folder part of AFileName (up to its last "/") with every missing parent. Throws
// EFileError naming the folder that cannot be made, AFileName and the reason.
void ForceDirectoriesOf(const std::string& AFileName);

// One file for CommitFiles: the path as the user gave it and its whole new content.
struct TFileToCommit {
    std::string FileName;
    std::string_view Bytes;
};

// A rename of CommitFiles failed, and a file replaced before it could not be put back.
class EPartlyCommitted : public EFileError {
public:
    EPartlyCommitted(
        const std::string& AMessage, std::size_t AReplaced, std::string AReason, std::string AKept)
        : EFileError(AMessage)
        , FReplaced(AReplaced)
        , FReason(std::move(AReason))
        , FKept(std::move(AKept))
    {
    }
    // How many files, from the first on, hold their new content.
    std::size_t Replaced() const { return FReplaced; }
    // The system's reason for the failed rename, in German.
    const std::string& Reason() const { return FReason; }
    // Where the old file that could not be put back now lies; empty when there was none.
    const std::string& Kept() const { return FKept; }

private:
    std::size_t FReplaced;
    std::string FReason;
    std::string FKept;
};

// Replaces the files together, all or nothing: each new content goes to a temporary file in
// its target's folder, without a name where the system allows, with the target's mode (never
// set-ID bits), owner, group and extended attributes (access control list included). Only when
// all are complete are they renamed over their targets, in the given order, the old files kept
// under a second name until the last rename is done; a failed rename puts back what was
// already replaced. A rename that reports an error but was done all the same (as a network
// disk may report it) counts as done. A failure leaves every existing file as it was and
// nothing behind (but when a replaced file cannot be put back either: EPartlyCommitted; an old
// file is never left without a name, so its second one stays where it is not seen under its
// own). A process
// killed before the renames leaves every existing file as it was; a temporary file with a name (one
// made where the system has no unnamed ones, or named just before the renames) may then stay beside
// it as ".zemro-*.tmp". A symbolic link is written through to the file it finally points to.
// Refused before anything is made: an existing target that is no regular file, that the user may
// not write, that is append-only or locked, that another user owns in a sticky folder, or whose
// owner or mode cannot be kept. Throws EFileError naming the path and the reason (the folder where
// it takes no new file), EPartlyCommitted when a replaced file cannot be put back.
void CommitFiles(std::span<const TFileToCommit> AFiles);

// The one-file case of CommitFiles.
void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes);
