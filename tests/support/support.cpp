/*
 * Gives the test programs scratch folders, whole-file reads, folder snapshots and mode or stat
 * calls whose failures fail the test. It also provides the request fixtures, validation of XML
 * against the XJustiz eEB schema, and a way to get the message a call throws, optionally run as
 * another user. Schema validation loads the schema once, on first use, after the program's own
 * parser setup, and keeps it for the rest of the process.
 */
#include "support.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TTempDir::TTempDir()
{
    std::random_device Random;
    // The folder name comes from one random number; the directory is not checked for existing
    // before use.
    FDir = std::filesystem::temp_directory_path() / ("zemro-test-" + std::to_string(Random()));
    std::filesystem::create_directories(FDir);
}

TTempDir::~TTempDir()
{
    std::error_code Ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(FDir, Ignored);
}

std::string TTempDir::Write(const std::string& AName, const std::string& AContent) const
{
    const std::string FileName = Path(AName);
    // AName may contain subfolders, which are created first.
    std::filesystem::create_directories(std::filesystem::path(FileName).parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(FileName, std::ios::binary) << AContent;
    return FileName;
}

std::string ReadAll(const std::string& AFileName)
{
    std::ifstream In(AFileName, std::ios::binary);
    std::ostringstream Out;
    // A file that cannot be opened yields an empty string.
    Out << In.rdbuf();
    return Out.str();
}

std::string XJustizPath(const std::string& ARelative)
{
    return (std::filesystem::path(ZEMRO_XJUSTIZ_DIR) / ARelative).string();
}

// Doc is declared before Root, so it is built before Root is taken from it.
TParsed::TParsed(const std::string& AXml)
    : Doc(std::make_unique<TXmlDocument>(ParseXmlText(AXml)))
    , Root(Doc->DocumentElement())
{
}

std::string RequestXml(const std::string& AHeaderExtra, const std::string& ABodyExtra)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<tns:nachricht xmlns:tns=\"http://www.xjustiz.de\">\n"
           "  <tns:nachrichtenkopf>\n"
           "    "
           "<tns:eigeneNachrichtenID>6f1c2a3e-8b4d-4c7e-9a0f-1d2e3f4a5b6c</"
           "tns:eigeneNachrichtenID>\n"
        + AHeaderExtra
        + "    <tns:auswahl_absender><tns:absender.gericht "
          "listVersionID=\"3.6\"><code>A1001S</code>"
          "</tns:absender.gericht></tns:auswahl_absender>\n"
          "    <tns:auswahl_empfaenger><tns:empfaenger.sonstige>Kanzlei Muster"
          "</tns:empfaenger.sonstige></tns:auswahl_empfaenger>\n"
          "  </tns:nachrichtenkopf>\n"
        + ABodyExtra
        + "  <tns:ruecksendungEEB.erforderlich>true</tns:ruecksendungEEB.erforderlich>\n"
          "</tns:nachricht>\n";
}

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace {

// Appends one formatted validator message to the string AOut points at. Text beyond 1023 bytes is
// cut off by vsnprintf.
void CollectError(void* AOut, const char* AFormat, ...)
{
    char Buffer[1024];
    va_list Args;
    va_start(Args, AFormat);
    std::vsnprintf(Buffer, sizeof Buffer, AFormat, Args);
    va_end(Args);
    *static_cast<std::string*>(AOut) += Buffer;
}

xmlSchemaPtr LoadEebSchema()
{
    const std::string File = XJustizPath("xsd-3.6.2/xjustiz_2200_eeb_3_1.xsd");
    ParseXmlText("<init/>"); // the program's parser setup runs first, as in production
    // The program refuses every external resource; the schema needs its includes.
    const xmlExternalEntityLoader Saved = xmlGetExternalEntityLoader();
    // The no-network loader lets the schema's local includes load. The saved loader is restored
    // afterwards.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    xmlSchemaParserCtxtPtr Ctxt = xmlSchemaNewParserCtxt(File.c_str());
    xmlSchemaPtr Schema = xmlSchemaParse(Ctxt);
    // The context is freed whether or not parsing succeeded. A failed parse returns null.
    xmlSchemaFreeParserCtxt(Ctxt);
    xmlSetExternalEntityLoader(Saved);
    return Schema;
}

} // namespace

std::string SchemaErrors(const std::string& AXml)
{
    // Loaded once per process. If loading failed, every call returns the message below.
    static xmlSchemaPtr Schema = LoadEebSchema();
    if (!Schema)
        return std::string("the XJustiz schemas cannot be loaded from ") + ZEMRO_XJUSTIZ_DIR;
    std::string Errors;
    xmlDocPtr Doc = xmlReadMemory(
        AXml.data(), static_cast<int>(AXml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!Doc)
        return "not well-formed";
    xmlSchemaValidCtxtPtr Valid = xmlSchemaNewValidCtxt(Schema);
    xmlSchemaSetValidErrors(Valid, CollectError, CollectError, &Errors);
    // A nonzero result without any collected message is still reported as not valid.
    if (xmlSchemaValidateDoc(Valid, Doc) != 0 && Errors.empty())
        Errors = "invalid";
    xmlSchemaFreeValidCtxt(Valid);
    xmlFreeDoc(Doc);
    return Errors;
}

TEEBRequestData SampleRequest()
{
    TEEBRequestData Data;
    Data.OriginalOwnMessageID = "5558aeab-4b75-44db-80e5-7219da4751a2";
    Data.AktenzeichenAbsenderHin = "3 C 123/26";
    Data.AktenzeichenEmpfaengerHin = "MU-2026-0815";
    Data.AbsenderHin = { epGericht, "B1400S", "3.6" };
    Data.EmpfaengerHin = { epSonstige, "Kanzlei Muster & Partner", "" };
    Data.Kurzrubrum = "Meier ./. Schulze";
    Data.ErstellungszeitpunktHin = "2026-12-01T09:30:00+01:00";
    Data.ReportItems = { { "1", "Ladung", "2026-12-01", "Ladung zum Termin" } };
    return Data;
}

std::map<std::string, std::string> Snapshot(const std::string& AFolder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> Entries;
    // A trailing slash on Base lets substr strip both the folder and the separator from each
    // entry's path.
    const std::string Base = AFolder.ends_with('/') ? AFolder : AFolder + "/";
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Base)) {
        const std::string Name = Entry.path().string().substr(Base.size());
        // symlink_status describes a link itself rather than its target, which is why the link
        // test comes first.
        const fs::file_status Status = Entry.symlink_status();
        if (fs::is_symlink(Status))
            Entries[Name] = "link:" + fs::read_symlink(Entry.path()).string();
        else if (fs::is_directory(Status))
            Entries[Name] = "dir";
        else if (!fs::is_regular_file(Status))
            Entries[Name] = "other";
        else if (Entry.file_size() > (1u << 20))
            Entries[Name] = "large:" + std::to_string(Entry.file_size());
        else
            Entries[Name] = "file:" + ReadAll(Entry.path().string());
    }
    return Entries;
}

void SetMode(const std::string& APath, mode_t AMode)
{
    // ASSERT_EQ returns from this void function, and the test fails.
    ASSERT_EQ(::chmod(APath.c_str(), AMode), 0) << APath;
}

struct stat StatOf(const std::string& APath)
{
    struct stat St { };
    // On failure, the test fails and a zeroed struct is returned.
    EXPECT_EQ(::stat(APath.c_str(), &St), 0) << APath;
    return St;
}

// Only exceptions derived from std::exception are caught. An exception whose what() is empty looks
// the same as a normal return.
std::string ErrorOf(const std::function<void()>& ACall)
{
    try {
        ACall();
    } catch (const std::exception& E) {
        return E.what();
    }
    return "";
}

std::string ErrorOfAsUser(const std::function<void()>& ACall, uid_t AUid, gid_t AGid)
{
    // Without root, the uid and gid cannot be changed, so the call runs in this process.
    if (::geteuid() != 0)
        return ErrorOf(ACall);
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return "pipe failed";
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        // Supplementary groups and the gid are dropped before the uid, since after setuid the
        // process may no longer change them.
        const std::string Message
            = ::setgroups(0, nullptr) == 0 && ::setgid(AGid) == 0 && ::setuid(AUid) == 0
            ? ErrorOf(ACall)
            : "could not become the other user";
        // Memory changes made by ACall stay in the child; only its message comes back. _exit skips
        // the child's static destructors.
        const ssize_t Ignored = ::write(Pipe[1], Message.data(), Message.size());
        (void)Ignored;
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Message;
    char Buffer[4096];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Message.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Message;
}
