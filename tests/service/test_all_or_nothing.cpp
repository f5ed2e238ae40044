// All or nothing: a failed or refused answer leaves every old file as it was and nothing else;
// one that is written replaces both files whole. The rows of the file layer and the PDF writer
// show the same of the lower writers alone.
#include "support.h"

#include "uEEBFiles.h"
#include "uEEBService.h"
#include "uEEBSimplePdf.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <chrono>

namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// Each expected text is searched for as a substring of the error, so it must match the service's
// wording character for character.
const std::string SameFile = "Die Antwort und das PDF würden in dieselbe Datei geschrieben. Bitte "
                             "wählen Sie für die Antwort einen Namen mit der Endung .xml.";
const std::string IsInput
    = "Die Ausgabedatei ist die eingehende Nachricht selbst. Bitte wählen Sie einen anderen "
      "Namen, damit die Nachricht des Gerichts erhalten bleibt.";
const std::string CaseTwinOfInput
    = "Der Pfad der Ausgabedatei unterscheidet sich von dem der eingehenden Nachricht nur in "
      "Groß- und Kleinschreibung; viele Datenträger (USB-Sticks, Netzlaufwerke) nehmen beide für "
      "dieselbe Datei. Bitte wählen Sie einen anderen Namen, damit die Nachricht des Gerichts "
      "erhalten bleibt.";
const std::string CaseTwinOfAnswer
    = "Die Namen der Antwort und des PDFs unterscheiden sich nur in Groß- und Kleinschreibung; "
      "viele Datenträger nehmen beide für dieselbe Datei. Bitte wählen Sie für die Antwort einen "
      "Namen mit der Endung .xml.";
const std::string NoEEB
    = "Für diese Nachricht ist kein elektronisches Empfangsbekenntnis angefordert.";
const std::string UnknownCode = "Ungültiger Ablehnungscode: 7";
// The 256 MB limit is tested at one byte over it (256 * 1024 * 1024 + 1) and at 40 GB.
const std::string TooLarge
    = "Die XJustiz-Datei ist größer als 256 MB und wird nicht gelesen. Eingehende Nachrichten "
      "sind höchstens wenige MB groß.";

// Checks the effective user, so cases that need root are skipped under an ordinary account.
bool IsRoot() { return ::geteuid() == 0; }

void MakeFifo(const std::string& APath) { ASSERT_EQ(::mkfifo(APath.c_str(), 0644), 0); }

// A file of ASize bytes that takes no room on the disk.
void MakeSparse(const std::string& APath, off_t ASize)
{
    const int Fd = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(Fd, 0);
    EXPECT_EQ(::ftruncate(Fd, ASize), 0);
    ::close(Fd);
}

void SetOwner(const std::string& APath, uid_t AUid, gid_t AGid)
{
    ASSERT_EQ(::chown(APath.c_str(), AUid, AGid), 0) << APath;
}

// The umask can only be read by setting it, so it is set to 0 and the old mask is put back at
// once.
mode_t CurrentUmask()
{
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return Mask;
}

// Sets or clears the file system's append-only flag of APath (a file or folder); returns the
// system's error, 0 on success.
int SetAppendOnly(const std::string& APath, bool AOn)
{
#ifdef __linux__
    // O_NONBLOCK keeps the open from hanging on a FIFO. Read-only opening also works on folders,
    // which the append-only folder case needs.
    const int Fd = ::open(APath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return errno;
    int Flags = 0;
    // The flags are read first so that setting or clearing the append bit keeps every other flag.
    // errno is kept before close can change it.
    int Error = ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0 ? 0 : errno;
    if (Error == 0) {
        Flags = AOn ? Flags | FS_APPEND_FL : Flags & ~FS_APPEND_FL;
        if (::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) != 0)
            Error = errno;
    }
    ::close(Fd);
    return Error;
#else
    (void)APath;
    (void)AOn;
    // Without the Linux ioctl, ENOTSUP makes Lacking report a missing flag, so those cases are
    // skipped instead of failing.
    return ENOTSUP;
#endif
}

// What a shell command prints, its errors included.
std::string Output(const std::string& ACommand)
{
    std::string Text;
    // "2>&1" brings error text such as setfacl's "Operation not supported" into the result. When
    // popen fails, the result is "".
    if (FILE* Pipe = ::popen((ACommand + " 2>&1").c_str(), "r")) {
        char Buffer[256];
        // Reads in 256-byte chunks until fread returns 0, at end or on error.
        while (const std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, Pipe))
            Text.append(Buffer, Got);
        ::pclose(Pipe);
    }
    return Text;
}

// The access control list of APath as getfacl shows it, numeric, without its header.
std::string AclOf(const std::string& APath)
{
    // --omit-header drops the "# file" lines, so the text does not depend on the temporary
    // folder's path; --numeric shows user 1234 as a number.
    return Output("getfacl --omit-header --numeric --absolute-names '" + APath + "'");
}

// Extended attributes; macOS's calls take two more arguments.
std::string AttributeOf(const std::string& APath, const char* AName)
{
    // Reads values of up to 256 bytes. A failed read returns "none: " plus the system text, so a
    // lost attribute shows in the failure message.
    char Value[256];
#ifdef __APPLE__
    const ssize_t Got = ::getxattr(APath.c_str(), AName, Value, sizeof Value, 0, 0);
#else
    const ssize_t Got = ::getxattr(APath.c_str(), AName, Value, sizeof Value);
#endif
    return Got < 0 ? std::string("none: ") + std::strerror(errno)
                   : std::string(Value, static_cast<std::size_t>(Got));
}

int SetAttribute(const std::string& APath, const char* AName, const std::string& AValue)
{
#ifdef __APPLE__
    return ::setxattr(APath.c_str(), AName, AValue.data(), AValue.size(), 0, 0);
#else
    return ::setxattr(APath.c_str(), AName, AValue.data(), AValue.size(), 0);
#endif
}

// An access control list that lets user 1234 write while the owning group only reads.
const std::string SampleAcl = "user::rw-\nuser:1234:rw-\ngroup::r--\nmask::rw-\nother::r--\n\n";

// The three paths of one answer and the decision, as the window passes them; or a lower
// layer's writer alone.
struct TAnswerCall {
    // Either the three paths and Options go to the service, or Write is set and runs a lower layer
    // alone with the paths left empty. An empty Pdf goes with options that ask for no PDF.
    std::string Input = {}, Xml = {}, Pdf = {};
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    std::function<void()> Write = nullptr;
};

// Options for an answer without a PDF; Accepted false with ACode "7" builds a rejection whose code
// the list lacks.
TEEBCreateOptions XmlOnly(bool AAccepted = true, const std::string& ACode = "1")
{
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    Options.Accepted = AAccepted;
    Options.RejectionCode = ACode;
    Options.CreatePdf = false;
    return Options;
}

// Stands in for a full disk: writes beyond ALimit bytes fail for the object's lifetime.
class TFileSizeLimit {
public:
    // SIGXFSZ is ignored, so a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process. Only the soft limit is lowered; the old limit and handler are kept for the
    // destructor.
    explicit TFileSizeLimit(rlim_t ALimit)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit Limit = FOld;
        Limit.rlim_cur = ALimit;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit()
    {
        // The limit is put back before the signal handler, so no write can exceed the limit while
        // the default handler is active again.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld {};
    void (*FOldHandler)(int) = nullptr;
};

// A relative input is joined to the test folder; an absolute one, such as /dev/null or a file in
// the test data folder, is kept as given. The options stay at their defaults.
TAnswerCall Answer(const TTempDir& ADir, const std::string& AInput, const std::string& AXml,
    const std::string& APdf)
{
    return { AInput.starts_with('/') ? AInput : ADir.Path(AInput), ADir.Path(AXml),
        ADir.Path(APdf) };
}

// What a case needs of the test folder's file system.
enum TNeeds : std::uint8_t { ndNothing, ndAppendOnly, ndAcl };

// Why the test folder's file system cannot hold a case; "" when it can.
std::string Lacking(TNeeds ANeeds, const TTempDir& ADir)
{
    // The probe is an empty file in the case's own folder, so the check covers the very file
    // system the case runs on. The append flag is cleared right after setting it so the probe can
    // be removed.
    const std::string Probe = ADir.Write("probe", "");
    std::string Why;
    if (ANeeds == ndAppendOnly) {
        const int Error = SetAppendOnly(Probe, true);
        SetAppendOnly(Probe, false);
        // Only errors that mean "not supported" lead to a skip; any other error fails the case.
        if (Error == ENOTTY || Error == EOPNOTSUPP || Error == ENOTSUP)
            Why = "file system has no append-only flag";
        else
            EXPECT_EQ(Error, 0) << "append-only flag: " << std::strerror(Error);
    } else if (ANeeds == ndAcl) {
        const std::string Error = Output("setfacl -m u:1234:rw- '" + Probe + "'");
        // "not found" is the shell's text when setfacl is missing; any other output from setfacl
        // fails the case.
        if (Error.find("Operation not supported") != std::string::npos)
            Why = "file system has no access control lists";
        else if (Error.find("not found") != std::string::npos)
            Why = "setfacl is not installed (Debian: acl)";
        else
            EXPECT_EQ(Error, "") << "setfacl";
    }
    std::filesystem::remove(Probe);
    return Why;
}

// Each case arranges a fresh folder, names the error part it expects, and lists the entries that
// may change. Every other entry must keep its exact bytes, and no new entry may appear.
struct TDiskCase {
    const char* Name;
    std::function<TAnswerCall(const TTempDir&)> Arrange;
    // Part of the message, <D> standing for the test folder; "" when the answer is written.
    std::string Error;
    // Entries that hold the new answer or PDF afterwards; every other entry keeps its bytes.
    std::set<std::string> Written;
    // Needs root to arrange: another user's file, a foreign owner.
    bool RootOnly = false;
    // As root, runs as an unprivileged user.
    bool AsNobody = false;
    // Runs last, after the snapshot checks, for modes, owners, lists and attributes.
    std::function<void(const TTempDir&)> Check = nullptr;
    TNeeds Needs = ndNothing;
};

TEST(AllOrNothing, EachCaseKeepsTheOldFilesOrWritesBothNewOnes)
{
    // A single request text serves every case that needs a valid input.
    const std::string Request = RequestXml();
    // Writes the request and an old answer beside it.
    const auto Usual = [&](const TTempDir& ADir) {
        ADir.Write("in.xml", Request);
        ADir.Write("antwort.xml", "alte Antwort");
    };
    const TDiskCase Cases[] = {
        // Saving the answer as "antwort.pdf".
        { "answer named like its PDF",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                D.Write("antwort.pdf", "alte PDF");
                // Answer and PDF paths are equal, so the call is refused and the old PDF keeps its
                // bytes.
                return Answer(D, "in.xml", "antwort.pdf", "antwort.pdf");
            },
            SameFile, {} },
        { "answer and PDF meet through ..",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                D.Write("antwort.pdf", "alte PDF");
                // The folder "neu" is never created, so the two paths meet only once ".." is
                // resolved.
                return Answer(D, "in.xml", "neu/../antwort.pdf", "antwort.pdf");
            },
            SameFile, {} },
        { "answer is a link to the PDF",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                D.Write("antwort.pdf", "alte PDF");
                // The relative link target is resolved against the link's own folder, which is the
                // PDF's folder.
                fs::create_symlink("antwort.pdf", D.Path("antwort.xml"));
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            SameFile, {} },
        { "answer is a link to where the PDF will go",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                // The link points at a PDF that does not exist yet, and the call is still refused.
                fs::create_symlink("antwort.pdf", D.Path("antwort.xml"));
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            SameFile, {} },
        // On a folder that ignores case these two names are one file.
        { "new answer and PDF differ in case only",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                // Expected as a refusal on every disk, including ones that tell the two names
                // apart.
                return Answer(D, "in.xml", "antwort.PDF", "antwort.pdf");
            },
            CaseTwinOfAnswer, {} },
        // An existing PDF beside a new answer: the window asks; the service writes both.
        { "existing PDF beside a new answer",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                D.Write("antwort.pdf", "alte PDF");
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "", { "antwort.xml", "antwort.pdf" }, false, false,
            [](const TTempDir& D) {
                // A newly made answer gets 0666 less the umask; with a umask of 022 that is 0644.
                EXPECT_EQ(StatOf(D.Path("antwort.xml")).st_mode & 07777, 0666 & ~CurrentUmask());
            } },
        // The PDF step fails once the answer is built: the old answer stays.
        { "PDF path is a folder",
            [&](const TTempDir& D) {
                Usual(D);
                // A file inside keeps the folder from being empty. The answer is already built
                // when the PDF fails, yet "alte Antwort" must stay.
                D.Write("antwort.pdf/inhalt", "x");
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.pdf (Ist ein Ordner)", {} },
        { "PDF path is a FIFO",
            [&](const TTempDir& D) {
                Usual(D);
                MakeFifo(D.Path("antwort.pdf"));
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.pdf (keine Datei)", {} },
        { "PDF folder cannot be made",
            [&](const TTempDir& D) {
                Usual(D);
                // "datei" is a regular file, so the PDF's folder cannot be made below it.
                D.Write("datei", "keine Mappe");
                return Answer(D, "in.xml", "antwort.xml", "datei/antwort.pdf");
            },
            "datei/antwort.pdf kann nicht angelegt werden (Ein Teil des Pfades ist kein Ordner)",
            {} },
        // The message names the answer, the file the user chose, with the true cause.
        { "answer folder in a folder without write access",
            [&](const TTempDir& D) {
                Usual(D);
                fs::create_directory(D.Path("gesperrt"));
                // A 0555 folder refuses the new subfolder "neu". The case runs as nobody, so root
                // is refused too, and the error names the answer, not the PDF.
                SetMode(D.Path("gesperrt"), 0555);
                return Answer(D, "in.xml", "gesperrt/neu/antwort.xml", "gesperrt/neu/antwort.pdf");
            },
            "gesperrt/neu/antwort.xml kann nicht angelegt werden (Zugriff verweigert)", {}, false,
            true },
        // The incoming message chosen as output.
        { "answer is the input",
            [&](const TTempDir& D) {
                D.Write("xjustiz_nachricht.xml", Request);
                return Answer(D, "xjustiz_nachricht.xml", "xjustiz_nachricht.xml", "a.pdf");
            },
            IsInput, {} },
        { "answer is a link to the input",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                fs::create_symlink(D.Path("in.xml"), D.Path("antwort.xml"));
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            IsInput, {} },
        { "answer is a hard link of the input",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                // A hard link shares the input's inode under another name, so only comparing the
                // files themselves finds it.
                fs::create_hard_link(D.Path("in.xml"), D.Path("antwort.xml"));
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            IsInput, {} },
        { "PDF path is the input",
            [&](const TTempDir& D) {
                D.Write("eingang.pdf", Request);
                return Answer(D, "eingang.pdf", "eingang.xml", "eingang.pdf");
            },
            IsInput, {} },
        // A disk that ignores case takes these for the input itself, and a FUSE disk may give
        // each spelling an inode number of its own: refused on every disk.
        { "answer differs from the input in case only",
            [&](const TTempDir& D) {
                D.Write("Nachricht.xml", Request);
                return Answer(D, "Nachricht.xml", "NACHRICHT.xml", "NACHRICHT.pdf");
            },
            CaseTwinOfInput, {} },
        { "answer differs from the input in umlauts' case only",
            [&](const TTempDir& D) {
                // The twin differs in the case of a non-ASCII letter, so the comparison must fold
                // case beyond ASCII.
                D.Write("Empfangsbestätigung.xml", Request);
                return Answer(
                    D, "Empfangsbestätigung.xml", "EMPFANGSBESTÄTIGUNG.XML", "antwort.pdf");
            },
            CaseTwinOfInput, {} },
        { "answer differs from the input in case only, through a link and ..",
            [&](const TTempDir& D) {
                D.Write("ablage/Nachricht.xml", Request);
                fs::create_directory_symlink("ablage", D.Path("verweis"));
                // Through the link and "..", the answer resolves to ablage/nachricht.XML beside
                // ablage/Nachricht.xml.
                return Answer(D, "ablage/Nachricht.xml", "neu/../verweis/nachricht.XML",
                    "verweis/antwort.pdf");
            },
            CaseTwinOfInput, {} },
        // Where the disk keeps both names apart, the words are true as well.
        { "answer's case twin stands beside the input as a file of its own",
            [&](const TTempDir& D) {
                D.Write("Nachricht.xml", Request);
                D.Write("NACHRICHT.xml", "alte Antwort");
                // On a disk that keeps case apart, both files exist; the call is still refused and
                // the old "NACHRICHT.xml" keeps its bytes.
                return Answer(D, "Nachricht.xml", "NACHRICHT.xml", "NACHRICHT.pdf");
            },
            CaseTwinOfInput, {} },
        { "answer's folder differs from the input's in case only",
            [&](const TTempDir& D) {
                D.Write("Ablage/Nachricht.xml", Request);
                return Answer(
                    D, "Ablage/Nachricht.xml", "ABLAGE/nachricht.xml", "ABLAGE/nachricht.pdf");
            },
            CaseTwinOfInput, {} },
        { "PDF differs from the input in case only",
            [&](const TTempDir& D) {
                D.Write("Eingang.PDF", Request);
                return Answer(D, "Eingang.PDF", "eingang.xml", "eingang.pdf");
            },
            CaseTwinOfInput, {} },
        { "same name as the input in another folder",
            [&](const TTempDir& D) {
                D.Write("eingang/Nachricht.xml", Request);
                // Names that differ only in case are allowed when they sit in different folders,
                // and both files are written.
                return Answer(D, "eingang/Nachricht.xml", "NACHRICHT.xml", "NACHRICHT.pdf");
            },
            "", { "NACHRICHT.xml", "NACHRICHT.pdf" } },
        // A symbolic link is written through; the link stays.
        { "answer through two links",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                D.Write("ziel/echt.xml", "alte Antwort");
                fs::create_symlink("echt.xml", D.Path("ziel/zwischen.xml"));
                fs::create_symlink(D.Path("ziel/zwischen.xml"), D.Path("antwort.xml"));
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "", { "ziel/echt.xml", "antwort.pdf" } },
        { "answer is a link to nothing yet",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                fs::create_directory(D.Path("ziel"));
                // The dangling link is followed, and the new file is made at its target,
                // ziel/neu.xml.
                fs::create_symlink("ziel/neu.xml", D.Path("antwort.xml"));
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "", { "ziel/neu.xml", "antwort.pdf" } },
        // The folder takes no new file: the folder is named, not the PDF the user never chose.
        { "answer and PDF in a folder without write access",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                D.Write("gesperrt/antwort.xml", "alte Antwort");
                SetMode(D.Path("gesperrt"), 0555);
                // As root the old answer is given to nobody, the user the case runs as; the error
                // must name the folder, with <D> standing for the test path.
                if (IsRoot())
                    SetOwner(D.Path("gesperrt/antwort.xml"), Nobody, NoGroup);
                return Answer(D, "in.xml", "gesperrt/antwort.xml", "gesperrt/antwort.pdf");
            },
            "Im Ordner <D>gesperrt/ kann keine Datei angelegt werden (Zugriff verweigert). Bitte "
            "wählen Sie einen anderen Ordner.",
            {}, false, true },
        // A target the user may not write.
        { "read-only answer",
            [&](const TTempDir& D) {
                Usual(D);
                SetMode(D.Path("antwort.xml"), 0444);
                if (IsRoot())
                    SetOwner(D.Path("antwort.xml"), Nobody, NoGroup);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.xml (Zugriff verweigert)", {}, false, true },
        { "another user's PDF in a writable folder",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("antwort.pdf", "alte PDF");
                // nobody owns the answer but not the PDF the test made as root, so only the PDF is
                // refused, and it is named.
                SetOwner(D.Path("antwort.xml"), Nobody, NoGroup);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.pdf (Zugriff verweigert)", {}, true, true },
        // Run as root over another user's files.
        { "owner and group kept, set-ID bits dropped",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("antwort.pdf", "alte PDF");
                SetOwner(D.Path("antwort.xml"), 4242, 4343);
                // 06754 carries both set-ID bits; afterwards mode 0754 and owner 4242:4343 are
                // expected, while the PDF keeps 0640.
                SetMode(D.Path("antwort.xml"), 06754);
                SetOwner(D.Path("antwort.pdf"), 4242, 4343);
                SetMode(D.Path("antwort.pdf"), 0640);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "", { "antwort.xml", "antwort.pdf" }, true, false,
            [](const TTempDir& D) {
                for (const auto& [Name, Mode] :
                    { std::pair { "antwort.xml", 0754 }, std::pair { "antwort.pdf", 0640 } }) {
                    const struct stat St = StatOf(D.Path(Name));
                    EXPECT_EQ(St.st_uid, 4242u) << Name;
                    EXPECT_EQ(St.st_gid, 4343u) << Name;
                    EXPECT_EQ(St.st_mode & 07777, static_cast<mode_t>(Mode)) << Name;
                }
            } },
        // What the system would refuse at the rename is refused before anything is replaced.
        { "another user's answer in a sticky folder",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("antwort.pdf", "alte PDF");
                SetOwner(D.Path("antwort.pdf"), Nobody, NoGroup);
                SetOwner(D.Path("antwort.xml"), 4242, 4343);
                SetMode(D.Path("antwort.xml"), 0666);
                // Mode 01777 makes the test folder sticky. nobody may write the 0666 answer, but
                // may not rename over another user's file there, so the call is refused before the
                // PDF is touched.
                SetMode(D.Path(""), 01777);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.xml (Die Datei gehört einem anderen Benutzer, und der Ordner schützt fremde "
            "Dateien)",
            {}, true, true },
        { "append-only answer",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("antwort.pdf", "alte PDF");
                // Setting the append-only flag needs privilege, which is why these cases run only
                // as root.
                EXPECT_EQ(SetAppendOnly(D.Path("antwort.xml"), true), 0);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.xml (Die Datei darf nur ergänzt, nicht ersetzt werden)", {}, true, false,
            nullptr, ndAppendOnly },
        // A file the user may write but not read is found out before anything is replaced.
        { "append-only answer the user may not read",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("antwort.pdf", "alte PDF");
                SetOwner(D.Path("antwort.pdf"), Nobody, NoGroup);
                SetOwner(D.Path("antwort.xml"), Nobody, NoGroup);
                // Mode 0200 lets nobody write but not read the answer; the append-only flag must
                // still be found before anything is replaced.
                SetMode(D.Path("antwort.xml"), 0200);
                EXPECT_EQ(SetAppendOnly(D.Path("antwort.xml"), true), 0);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.xml (Die Datei darf nur ergänzt, nicht ersetzt werden)", {}, true, true,
            nullptr, ndAppendOnly },
        { "append-only PDF",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("antwort.pdf", "alte PDF");
                EXPECT_EQ(SetAppendOnly(D.Path("antwort.pdf"), true), 0);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "antwort.pdf (Die Datei darf nur ergänzt, nicht ersetzt werden)", {}, true, false,
            nullptr, ndAppendOnly },
        { "append-only folder",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                D.Write("ablage/antwort.xml", "alte Antwort");
                // The flag is set on the folder itself; the error names the PDF and the folder's
                // lock.
                EXPECT_EQ(SetAppendOnly(D.Path("ablage"), true), 0);
                return Answer(D, "in.xml", "ablage/antwort.xml", "ablage/antwort.pdf");
            },
            "ablage/antwort.pdf (Der Ordner ist gegen Änderungen gesperrt)", {}, true, false,
            nullptr, ndAppendOnly },
        // What a replaced file carried stays: its access control list, its attributes, and
        // group bits that are the list's mask.
        { "access control list and attribute kept",
            [&](const TTempDir& D) {
                Usual(D);
                const std::string Xml = D.Path("antwort.xml");
                SetMode(Xml, 0644);
                // The setup is checked before the call, so a failing setfacl or setxattr shows
                // here rather than as a false loss afterwards. Group r-- with mask rw- makes the
                // mode read 0664.
                EXPECT_EQ(Output("setfacl -m u:1234:rw-,g::r--,m::rw- '" + Xml + "'"), "");
                EXPECT_EQ(SetAttribute(Xml, "user.herkunft", "Kanzlei"), 0);
                EXPECT_EQ(AclOf(Xml), SampleAcl);
                EXPECT_EQ(StatOf(Xml).st_mode & 07777, 0664u);
                return Answer(D, "in.xml", "antwort.xml", "antwort.pdf");
            },
            "", { "antwort.xml", "antwort.pdf" }, false, false,
            [](const TTempDir& D) {
                const std::string Xml = D.Path("antwort.xml");
                EXPECT_EQ(AclOf(Xml), SampleAcl);
                EXPECT_EQ(AttributeOf(Xml, "user.herkunft"), "Kanzlei");
                EXPECT_EQ(StatOf(Xml).st_mode & 07777, 0664u);
            },
            ndAcl },
        // The temporary file is made in a folder whose default list names another user; the
        // replaced file had no list and must not gain that user.
        { "folder's default access control list not given to a replaced file",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                const std::string Xml = D.Write("ablage/antwort.xml", "alte Antwort");
                SetMode(Xml, 0640);
                // The default list gives user 1234 to new files in "ablage". Afterwards the answer
                // must show only the three base entries and keep 0640.
                EXPECT_EQ(Output("setfacl -d -m u:1234:rw- '" + D.Path("ablage") + "'"), "");
                return Answer(D, "in.xml", "ablage/antwort.xml", "ablage/antwort.pdf");
            },
            "", { "ablage/antwort.xml", "ablage/antwort.pdf" }, false, false,
            [](const TTempDir& D) {
                const std::string Xml = D.Path("ablage/antwort.xml");
                EXPECT_EQ(AclOf(Xml), "user::rw-\ngroup::r--\nother::---\n\n");
                EXPECT_EQ(StatOf(Xml).st_mode & 07777, 0640u);
            },
            ndAcl },
        // A crash while writing: see KilledWriterLeavesTheOldFilesAndNothingElse in the base
        // layer's tests.
        // Inputs that are no regular file, or far too large to be a request.
        { "FIFO input",
            [&](const TTempDir& D) {
                Usual(D);
                MakeFifo(D.Path("eingang.xml"));
                return Answer(D, "eingang.xml", "antwort.xml", "antwort.pdf");
            },
            "eingang.xml\u201C ist keine Datei.", {} },
        { "folder input",
            [&](const TTempDir& D) {
                Usual(D);
                // FIFO and folder inputs are refused before any output is touched. Only the end of
                // the message is matched, since it quotes the full path.
                fs::create_directory(D.Path("eingang.xml"));
                return Answer(D, "eingang.xml", "antwort.xml", "antwort.pdf");
            },
            "eingang.xml\u201C ist keine Datei.", {} },
        { "device input",
            [&](const TTempDir& D) {
                Usual(D);
                return Answer(D, "/dev/null", "antwort.xml", "antwort.pdf");
            },
            "Die XJustiz-Datei \u201E/dev/null\u201C ist keine Datei.", {} },
        { "input one byte over 256 MB",
            [&](const TTempDir& D) {
                Usual(D);
                // One byte over 256 * 1024 * 1024 already counts as too large.
                MakeSparse(D.Path("gross.xml"), 256 * 1024 * 1024 + 1);
                return Answer(D, "gross.xml", "antwort.xml", "antwort.pdf");
            },
            TooLarge, {} },
        { "input of 40 GB",
            [&](const TTempDir& D) {
                Usual(D);
                // The off_t operand keeps the product, 42,949,672,960, from overflowing int.
                MakeSparse(D.Path("riesig.xml"), off_t { 40 } * 1024 * 1024 * 1024);
                return Answer(D, "riesig.xml", "antwort.xml", "antwort.pdf");
            },
            TooLarge, {} },
        // A request or a decision that is refused: nothing is written.
        { "request asks for no eEB",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("kein.xml", "<m><nachrichtenkopf/></m>");
                // This text holds no eEB request, so the call must be refused before anything is
                // written, even without a PDF.
                return TAnswerCall { D.Path("kein.xml"), D.Path("antwort.xml"), "", XmlOnly() };
            },
            NoEEB, {} },
        { "request not well-formed",
            [&](const TTempDir& D) {
                Usual(D);
                // An unclosed root element is refused; the parser's details follow the matched
                // prefix.
                D.Write("kaputt.xml", "<m>");
                return TAnswerCall { D.Path("kaputt.xml"), D.Path("antwort.xml"), "", XmlOnly() };
            },
            "Die Datei ist kein wohlgeformtes XML: ", {} },
        { "rejection with a code the list lacks",
            [&](const TTempDir& D) {
                Usual(D);
                return TAnswerCall { D.Path("in.xml"), D.Path("antwort.xml"), "",
                    XmlOnly(false, "7") };
            },
            UnknownCode, {} },
        { "receipt date tomorrow",
            [&](const TTempDir& D) {
                Usual(D);
                TEEBCreateOptions Tomorrow = XmlOnly();
                // Moves the receipt date one day past the default, which is refused as a future
                // date.
                Tomorrow.ReceiptDate += std::chrono::days(1);
                return TAnswerCall { D.Path("in.xml"), D.Path("antwort.xml"), "", Tomorrow };
            },
            " liegt in der Zukunft.", {} },
        { "request and rejection both refused: the request's refusal is said",
            [&](const TTempDir& D) {
                Usual(D);
                D.Write("kein.xml", "<m><nachrichtenkopf/></m>");
                // When the request and the rejection code are both refused, the request's refusal
                // is reported.
                return TAnswerCall { D.Path("kein.xml"), D.Path("antwort.xml"), "",
                    XmlOnly(false, "7") };
            },
            NoEEB, {} },
        // Writing fails.
        { "answer path is a folder, no PDF wanted",
            [&](const TTempDir& D) {
                D.Write("in.xml", Request);
                // A non-empty folder stands at the answer path; the error starts with the full
                // path.
                fs::create_directories(D.Path("antwort.xml/inner"));
                return TAnswerCall { D.Path("in.xml"), D.Path("antwort.xml"), "", XmlOnly() };
            },
            "<D>antwort.xml (Ist ein Ordner)", {} },
        { "PDF folder cannot be made, the request read from elsewhere",
            [&](const TTempDir& D) {
                D.Write("datei", "keine Mappe");
                D.Write("xjustiz_nachricht.xml", "alte Antwort");
                // The input lies outside the test folder; the old "xjustiz_nachricht.xml" must
                // stay when the PDF's folder cannot be made.
                return Answer(D, std::string(ZEMRO_TEST_DATA_DIR) + "/pdf/request_two_courts.xml",
                    "xjustiz_nachricht.xml", "datei/xjustiz_nachricht.pdf");
            },
            "<D>datei/xjustiz_nachricht.pdf", {} },
        // The lower writers alone.
        { "the file layer alone: a folder stands where the file goes",
            [&](const TTempDir& D) {
                fs::create_directories(D.Path("taken/inner"));
                // The lambda captures the case's folder by reference, and that folder stays alive
                // until Run is called in the same pass of the loop.
                return TAnswerCall { .Write = [&] { WriteFileAtomic(D.Path("taken"), "data"); } };
            },
            "<D>taken (Ist ein Ordner)", {} },
        { "the file layer alone: the file's folder is missing",
            [&](const TTempDir& D) {
                // Unlike SaveToFile, which made missing folders above, this call must fail and
                // name the path.
                return TAnswerCall { .Write
                    = [&] { WriteFileAtomic(D.Path("missing/answer.xml"), "data"); } };
            },
            "<D>missing/answer.xml", {} },
        { "the PDF writer alone: the disk is full",
            [&](const TTempDir& D) {
                D.Write("out.pdf", "bisherige PDF");
                return TAnswerCall { .Write = [&] {
                    TSimplePdf Pdf;
                    double Y = 735;
                    Pdf.AddLine(Y, 60, std::string(2000, 'x'), 10);
                    // The content is built before the limit applies; saving the PDF, with its
                    // 2000-character line, then runs past 100 bytes, while "bisherige PDF" must
                    // stay.
                    const TFileSizeLimit Limit(100);
                    Pdf.SaveToFile(D.Path("out.pdf"));
                } };
            },
            "<D>out.pdf (Die Datei ist zu groß)", {} },
    };

    for (const TDiskCase& C : Cases) {
        // Each case gets its own trace and its own fresh temporary folder.
        SCOPED_TRACE(C.Name);
        if (C.RootOnly && !IsRoot()) {
            std::printf("skipped without root: %s\n", C.Name);
            continue;
        }
        const TTempDir Dir;
        // Lacking runs only for cases with a need, and a case whose needs the file system lacks is
        // skipped with its reason.
        if (const std::string Why = C.Needs == ndNothing ? "" : Lacking(C.Needs, Dir);
            !Why.empty()) {
            std::printf("skipped, the test folder's %s: %s\n", Why.c_str(), C.Name);
            continue;
        }
        const TAnswerCall Call = C.Arrange(Dir);
        // nobody must be able to reach and write the test folder itself. Adding 0777 keeps the
        // sticky bit and leaves subfolders such as gesperrt as the case set them.
        if (C.AsNobody && IsRoot())
            fs::permissions(Dir.Path(""), fs::perms::all, fs::perm_options::add);
        // Taken after arranging and the permission change, so only the call's own effects are
        // compared.
        const auto Before = Snapshot(Dir.Path(""));

        const auto Run = [&] {
            if (Call.Write)
                Call.Write();
            else
                TEEBService::CreateResponseFile(Call.Input, Call.Xml, Call.Pdf, Call.Options);
        };
        // Runs the call as nobody when the case asks, and either way returns the error text, or ""
        // on success.
        const std::string Error = C.AsNobody ? ErrorOfAsUser(Run, Nobody, NoGroup) : ErrorOf(Run);
        std::string Expected = C.Error;
        // Dir.Path("") ends in a separator, so "<D>taken" becomes the full path of "taken".
        if (const auto At = Expected.find("<D>"); At != std::string::npos)
            Expected.replace(At, 3, Dir.Path(""));
        // An empty expectation means success; otherwise a substring match, so messages may carry
        // more text after the part given.
        if (Expected.empty())
            EXPECT_EQ(Error, "");
        else
            EXPECT_NE(Error.find(Expected), std::string::npos) << Error;

        const auto After = Snapshot(Dir.Path(""));
        // Every entry not meant to change must keep its snapshot value; a removed one shows as
        // "gone".
        for (const auto& [Name, Was] : Before) {
            if (!C.Written.contains(Name)) {
                EXPECT_EQ(After.contains(Name) ? After.at(Name) : "gone", Was) << Name;
            }
        }
        // Written entries must start with "file:" and then the PDF header or the XML prefix given
        // here, so they hold a new answer or PDF, not leftovers.
        for (const std::string& Name : C.Written)
            EXPECT_TRUE(After.contains(Name)
                && After.at(Name).starts_with(
                    Name.ends_with(".pdf") ? "file:%PDF-1.4\n" : "file:\xEF\xBB\xBF<?xml"))
                << Name;
        // Any entry absent before and not listed as written is reported, such as a temporary file
        // left behind.
        for (const auto& [Name, Is] : After)
            EXPECT_TRUE(Before.contains(Name) || C.Written.contains(Name)) << "new: " << Name;
        if (C.Check)
            C.Check(Dir);
        // The flag is cleared on every entry without checking errors, since most entries never had
        // it.
        if (C.Needs == ndAppendOnly) { // else the folder cannot be removed
            for (const auto& Entry : fs::recursive_directory_iterator(Dir.Path("")))
                SetAppendOnly(Entry.path().string(), false);
        }
    }
}

} // namespace
