// Text and file helpers shared by the message service and the PDF writer.
// Text is held as UTF-8; rules that count characters count UTF-16 code units.
#pragma once

#include "uEEBService.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// True when nothing remains after removing every character of code 32 or below at both ends.
bool IsBlank(std::string_view AText);

// Removes every character of code 32 or below at both ends.
std::string Trim(std::string_view AText);

// Equal length and equal once a-z are taken for A-Z; every other character must match.
bool SameText(std::string_view A, std::string_view B);

// Replaces A-Z by a-z; every other character stays.
std::string LowerAscii(std::string_view AText);

// Offset of the first byte that breaks strict UTF-8 (overlong forms, surrogates,
// code points above U+10FFFF, a sequence cut off at the end) or is a NUL, which no text
// of the program may hold; npos when valid.
std::size_t FindInvalidUtf8(std::string_view ABytes);

// Returns ABytes without a leading EF BB BF; throws EEncodingError unless the rest is strict
// UTF-8 without a NUL byte.
std::string_view DecodeUtf8Strict(std::string_view ABytes);

// The code point that starts at APos of valid UTF-8 text; APos moves past it. A sequence
// cut off at the end gives U+FFFD.
char32_t NextCodePoint(std::string_view AText, std::size_t& APos);

// UTF-8 to UTF-16 code units and back. The input must be valid.
std::u16string Utf8ToUtf16(std::string_view AText);
std::string Utf16ToUtf8(std::u16string_view AText);

// The German reason for a system error number, as file errors show it; "Systemfehler <n>"
// for a number without a text of its own.
std::string SystemErrorText(int AErrno);

// Whole file as bytes. Anything but a regular file is refused. Throws EFileError naming the
// path and the reason.
std::string ReadFileBytes(const std::string& AFileName);

// What ReadRegularFile found at a path.
enum TReadOutcome : std::uint8_t { roRead, roMissing, roNotAFile, roTooLarge };

// Reads the regular file AFileName into ABytes when it holds at most AMaxBytes. Nothing at the
// path (a dangling link too) gives roMissing; a folder, FIFO, device or socket roNotAFile,
// found without waiting for a writer; a larger file roTooLarge, told by its size before
// reading or, for a file that grows, once reading passes the bound. Throws EFileError for
// every other failure.
TReadOutcome ReadRegularFile(
    const std::string& AFileName, std::size_t AMaxBytes, std::string& ABytes);

// True for an existing regular file (symbolic links followed; a folder is no file).
bool FileExists(const std::string& AFileName);

// True when writing to AFirst and to ASecond would reach the same file: symbolic links, "."
// and ".." are resolved, and where both files exist their device and inode decide. Throws
// EFileError for a path with too many links.
bool SameTargetFile(const std::string& AFirst, const std::string& ASecond);

// Creates the folder part of AFileName (up to its last "/") with every missing parent.
// Failures are ignored: writing the file then reports them.
void ForceDirectoriesOf(const std::string& AFileName);

// One file for CommitFiles: the path as the user gave it and its whole new content.
struct TFileToCommit {
    std::string FileName;
    std::string_view Bytes;
};

// A rename of CommitFiles failed after the files before it were already replaced.
class EPartlyCommitted : public EFileError {
public:
    EPartlyCommitted(const std::string& AMessage, std::size_t AReplaced, std::string AReason)
        : EFileError(AMessage)
        , FReplaced(AReplaced)
        , FReason(std::move(AReason))
    {
    }
    // How many files, from the first on, hold their new content.
    std::size_t Replaced() const { return FReplaced; }
    // The system's reason, in German.
    const std::string& Reason() const { return FReason; }

private:
    std::size_t FReplaced;
    std::string FReason;
};

// Replaces the files together: each new content goes to a temporary file without a name in
// its target's folder, and only when all are complete are they renamed over their targets, in
// the given order. A failure before the renames leaves every existing file as it was and
// nothing behind; so does a process killed while the files are written. A symbolic link is written
// through to the file it finally points to. A replaced file keeps its mode (never set-ID
// bits), owner and group where the process may set them. An existing target that is no
// regular file, or that the user may not write, is refused. Throws EFileError naming the path
// and the reason, EPartlyCommitted for a rename that fails after an earlier one.
void CommitFiles(std::span<const TFileToCommit> AFiles);

// The one-file case of CommitFiles.
void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes);
