// What reading a request and writing its answer leave on disk.
#include "support.h"

#include "uEEBText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Creates a named pipe with mode 0644. A failing ASSERT here ends only this helper, not the
// calling test.
void MakeFifo(const std::string& APath) { ASSERT_EQ(::mkfifo(APath.c_str(), 0644), 0); }

// The bound is inclusive: the ten-byte file reads at bound 10 and is too large at 9. A path
// through a dangling link or below a regular file counts as missing, not as an error of another
// kind. A folder, a FIFO or a device is refused before any byte is read, so opening the writerless
// FIFO does not block.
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
        // Bytes starts non-empty, so the next check proves the call clears it on every outcome
        // other than roRead.
        std::string Bytes = "stale";
        EXPECT_EQ(ReadRegularFile(C.Path, C.Bound, Bytes), C.Outcome) << C.Name;
        EXPECT_EQ(Bytes, C.Outcome == roRead ? "0123456789" : "") << C.Name;
    }
}

TEST(FileLayer, SystemReasonsAreGerman)
{
    EXPECT_EQ(SystemErrorText(ENOSPC), "Kein Speicherplatz mehr auf dem Datenträger");
    EXPECT_EQ(SystemErrorText(EACCES), "Zugriff verweigert");
    // A code with no German text falls back to "Systemfehler" followed by the number.
    EXPECT_EQ(SystemErrorText(12345), "Systemfehler 12345");
    // Every errno from 1 to 133 must give a text that differs from std::strerror, so none of them
    // falls through to the library's wording.
    for (int Errno = 1; Errno < 134; ++Errno)
        EXPECT_NE(SystemErrorText(Errno), std::strerror(Errno)) << Errno;

    // The open error names the path as given and adds the German reason in parentheses.
    try {
        ReadFileBytes("/nonexistent/zemro.xml");
        ADD_FAILURE() << "no error";
    } catch (const EFileError& E) {
        EXPECT_STREQ(E.what(),
            "Die Datei kann nicht geöffnet werden: /nonexistent/zemro.xml (Datei oder Ordner "
            "nicht vorhanden)");
    }
}

} // namespace
