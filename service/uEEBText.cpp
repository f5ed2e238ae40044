/*
 * Gives the service ASCII-only text tests, strict UTF-8 checking and UTF-8/UTF-16 conversion, and
 * POSIX file reading and replacement. The text checks look only at single bytes, so every byte of
 * a multi-byte UTF-8 character passes through untouched. A file replacement writes a fresh file
 * beside the target, syncs and closes it, and then renames it over the target. On any failure the
 * fresh file is removed, and an EFileError or EEncodingError is thrown with German text; file
 * errors also carry the system's reason.
 */
#include "uEEBText.h"

#include "uEEBService.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Every byte up to 32 counts: all ASCII control characters and the space. UTF-8 lead and
// continuation bytes are 0x80 or above, so they never match.
bool IsControlOrBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

// Only a to z change, so SameText compares letters beyond ASCII byte for byte: "ä" and "Ä" differ.
char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

std::string SystemReason(int AErrno) { return std::strerror(AErrno); }

[[noreturn]] void ThrowFileError(const char* AWhat, const std::string& AFileName, int AErrno)
{
    throw EFileError(std::string(AWhat) + ": " + AFileName + " (" + SystemReason(AErrno) + ")");
}

// Closes a POSIX file descriptor on every path.
class TFd {
public:
    explicit TFd(int AFd)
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
    int Get() const { return FFd; }
    // Hands the descriptor back and leaves -1, so the destructor will not close it a second time;
    // WriteFileAtomic uses this to close the file itself and check the result.
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

// Everything up to and including the last '/': "out/a.xml" gives "out/", while "a.xml" gives "",
// the current folder. Only '/' is taken as a separator.
std::string FolderPartOf(const std::string& AFileName)
{
    const auto Slash = AFileName.rfind('/');
    return Slash == std::string::npos ? std::string() : AFileName.substr(0, Slash + 1);
}

} // namespace

// Empty text counts as blank. Text made only of tabs, CR or LF counts as blank too.
bool IsBlank(std::string_view AText)
{
    for (char C : AText)
        if (!IsControlOrBlank(C))
            return false;
    return true;
}

// Control bytes go as well as blanks: "\t ab\r\n" gives "ab".
std::string Trim(std::string_view AText)
{
    std::size_t B = 0, E = AText.size();
    while (B < E && IsControlOrBlank(AText[B]))
        ++B;
    while (E > B && IsControlOrBlank(AText[E - 1]))
        --E;
    return std::string(AText.substr(B, E - B));
}

bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (UpperAscii(A[I]) != UpperAscii(B[I]))
            return false;
    return true;
}

std::string LowerAscii(std::string_view AText)
{
    std::string Result(AText);
    for (char& C : Result)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Result;
}

// Returns the offset of the lead byte of the first bad sequence, or npos. A NUL is refused here
// too. Lead bytes C0, C1, F5 to FF and stray continuation bytes reach the final else.
std::size_t FindInvalidUtf8(std::string_view ABytes)
{
    const auto* P = reinterpret_cast<const unsigned char*>(ABytes.data());
    const std::size_t N = ABytes.size();
    std::size_t I = 0;
    while (I < N) {
        const unsigned char C = P[I];
        if (C == 0)
            return I;
        if (C < 0x80) {
            ++I;
            continue;
        }
        std::size_t Len;
        // The second byte's range is narrowed for some lead bytes: ED A0 80 would be the surrogate
        // U+D800 and is refused because A0 is above 9F.
        unsigned char Lo = 0x80, Hi = 0xBF; // allowed range of the second byte
        if (C >= 0xC2 && C <= 0xDF)
            Len = 2;
        else if (C >= 0xE0 && C <= 0xEF) {
            Len = 3;
            if (C == 0xE0)
                Lo = 0xA0; // no overlong forms
            if (C == 0xED)
                Hi = 0x9F; // no surrogates
        } else if (C >= 0xF0 && C <= 0xF4) {
            Len = 4;
            if (C == 0xF0)
                Lo = 0x90;
            if (C == 0xF4)
                Hi = 0x8F; // nothing above U+10FFFF
        } else
            return I;
        // A sequence cut off at the end of the text is reported at its lead byte.
        if (I + Len > N)
            return I;
        if (P[I + 1] < Lo || P[I + 1] > Hi)
            return I;
        // The third and fourth bytes only need the 10xxxxxx pattern; the narrowed ranges apply to
        // the second byte alone.
        for (std::size_t K = 2; K < Len; ++K)
            if ((P[I + K] & 0xC0) != 0x80)
                return I;
        I += Len;
    }
    return std::string_view::npos;
}

std::string_view DecodeUtf8Strict(std::string_view ABytes)
{
    std::size_t Skipped = 0;
    if (ABytes.starts_with("\xEF\xBB\xBF")) {
        ABytes.remove_prefix(3);
        Skipped = 3;
    }
    const std::size_t Bad = FindInvalidUtf8(ABytes);
    if (Bad == std::string_view::npos)
        return ABytes;
    // The position counts from 1 and includes a skipped BOM, so it matches the file: a BOM
    // followed by a bad first byte gives "Byte 4".
    const std::string Where = std::to_string(Skipped + Bad + 1);
    // A parser would take a NUL for the end of the text and ignore the rest unseen.
    if (ABytes[Bad] == '\0')
        throw EEncodingError(
            "Die Datei enthält bei Byte " + Where + " ein Nullbyte, das in XML nicht erlaubt ist.");
    throw EEncodingError(
        "Die Datei ist nicht gültig UTF-8-kodiert: ungültige Bytefolge bei Byte " + Where + ".");
}

// Expects text that FindInvalidUtf8 has accepted, because the length comes from the lead byte
// alone and continuation bytes are not checked again. A truncated sequence gives U+FFFD and moves
// APos to the end, so callers' loops finish.
char32_t NextCodePoint(std::string_view AText, std::size_t& APos)
{
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(AText[I]); };
    const unsigned char Lead = Byte(APos);
    const std::size_t Len = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
    if (APos + Len > AText.size()) {
        APos = AText.size();
        return 0xFFFD;
    }
    // 0x7F >> Len keeps the lead's payload bits. For C3 A4: 0xC3 & 0x1F = 0x03, and (0x03 << 6) |
    // 0x24 = 0xE4, which is "ä".
    char32_t Cp = Len == 1 ? Lead : Lead & (0x7Fu >> Len);
    for (std::size_t K = 1; K < Len; ++K)
        Cp = (Cp << 6) | (Byte(APos + K) & 0x3Fu);
    APos += Len;
    return Cp;
}

std::u16string Utf8ToUtf16(std::string_view AText)
{
    std::u16string Result;
    Result.reserve(AText.size());
    for (std::size_t I = 0; I < AText.size();) {
        char32_t Cp = NextCodePoint(AText, I);
        // U+1F600 minus 0x10000 is 0xF600. Shifting right by 10 gives 0x3D, so the high unit is
        // D83D. Masking with 0x3FF gives 0x200, so the low unit is DE00.
        if (Cp >= 0x10000) {
            Cp -= 0x10000;
            Result.push_back(static_cast<char16_t>(0xD800 + (Cp >> 10)));
            Result.push_back(static_cast<char16_t>(0xDC00 + (Cp & 0x3FF)));
        } else
            Result.push_back(static_cast<char16_t>(Cp));
    }
    return Result;
}

std::string Utf16ToUtf8(std::u16string_view AText)
{
    std::string Result;
    Result.reserve(AText.size());
    for (std::size_t I = 0; I < AText.size(); ++I) {
        char32_t Cp = AText[I];
        if (Cp >= 0xD800 && Cp <= 0xDBFF && I + 1 < AText.size() && AText[I + 1] >= 0xDC00
            && AText[I + 1] <= 0xDFFF) {
            Cp = 0x10000 + ((Cp - 0xD800) << 10) + (AText[I + 1] - 0xDC00);
            ++I;
        } else if (Cp >= 0xD800 && Cp <= 0xDFFF)
            Cp = 0xFFFD; // lone surrogate
        if (Cp < 0x80)
            Result.push_back(static_cast<char>(Cp));
        else if (Cp < 0x800) {
            Result.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else if (Cp < 0x10000) {
            Result.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        } else {
            Result.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
            Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
        }
    }
    return Result;
}

std::string ReadFileBytes(const std::string& AFileName)
{
    TFd Fd(::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (Fd.Get() < 0)
        ThrowFileError("Die Datei kann nicht geöffnet werden", AFileName, errno);
    struct stat St { };
    if (::fstat(Fd.Get(), &St) != 0)
        ThrowFileError("Die Datei kann nicht gelesen werden", AFileName, errno);
    std::string Bytes;
    // The size only sets the reservation. Reading goes on until read returns 0, so a file that
    // grows or shrinks meanwhile is read as it then stands.
    Bytes.reserve(static_cast<std::size_t>(St.st_size));
    char Buffer[1 << 16];
    for (;;) {
        const ssize_t Got = ::read(Fd.Get(), Buffer, sizeof Buffer);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("Die Datei kann nicht gelesen werden", AFileName, errno);
        }
        if (Got == 0)
            break;
        Bytes.append(Buffer, static_cast<std::size_t>(Got));
    }
    return Bytes;
}

bool FileExists(const std::string& AFileName)
{
    struct stat St { };
    // Only a regular file counts. A directory, a missing path or a failed stat all give false, and
    // stat follows symbolic links.
    return ::stat(AFileName.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

void ForceDirectoriesOf(const std::string& AFileName)
{
    const std::string Folder = FolderPartOf(AFileName);
    if (Folder.empty())
        return;
    // Failures are ignored here; a folder that cannot be made shows up when the file in it is then
    // opened.
    std::error_code Ignored;
    std::filesystem::create_directories(Folder, Ignored);
}

void WriteFileAtomic(const std::string& AFileName, std::string_view ABytes)
{
    const std::string Folder = FolderPartOf(AFileName);

    // A fresh name beside the target, so the final rename stays on one file system; short,
    // so it fits wherever the target's own name fits.
    std::random_device Random;
    std::string TempName;
    int RawFd = -1;
    // Up to 100 random names are tried. With O_EXCL an existing name gives EEXIST and another try,
    // while any other error ends the loop. "%08x" gives eight hex digits, such as
    // ".zemro-0000abcd.tmp".
    for (int Attempt = 0; Attempt < 100 && RawFd < 0; ++Attempt) {
        char Suffix[16];
        std::snprintf(Suffix, sizeof Suffix, "%08x", static_cast<unsigned>(Random()));
        TempName = Folder + ".zemro-" + Suffix + ".tmp";
        RawFd = ::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (RawFd < 0 && errno != EEXIST)
            break;
    }
    if (RawFd < 0)
        ThrowFileError("Die Datei kann nicht geschrieben werden", AFileName, errno);
    TFd Fd(RawFd);

    auto Fail = [&](int AErrno) {
        ::unlink(TempName.c_str());
        ThrowFileError("Die Datei kann nicht geschrieben werden", AFileName, AErrno);
    };
    // A replaced file keeps its access rights.
    struct stat Old { };
    // The mask keeps the permission, setuid and sticky bits. A new target keeps open's 0666 less
    // the umask.
    if (::stat(AFileName.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)
        && ::fchmod(Fd.Get(), Old.st_mode & 07777) != 0)
        Fail(errno);
    std::size_t Done = 0;
    while (Done < ABytes.size()) {
        const ssize_t Put = ::write(Fd.Get(), ABytes.data() + Done, ABytes.size() - Done);
        if (Put < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        Done += static_cast<std::size_t>(Put);
    }
    // Syncing before the rename keeps the target's name from pointing at data not yet on disk
    // after a crash.
    if (::fsync(Fd.Get()) != 0)
        Fail(errno);
    // close is checked because a write error can first be reported there.
    if (::close(Fd.Release()) != 0)
        Fail(errno);
    // On POSIX, rename swaps the target in one step, so readers see either the old file or the
    // whole new one.
    if (::rename(TempName.c_str(), AFileName.c_str()) != 0)
        Fail(errno);
}
