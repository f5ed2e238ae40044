// Helpers shared by the core's test programs and the fuzz targets: temporary folders and what
// they hold, the request fixtures, errors as text, and schema validation of answers.
#pragma once

#include "uEEBTypes.h"
#include "uEEBXml.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// A fresh folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string Path(const std::string& AName) const { return (FDir / AName).string(); }
    // Writes AContent to AName inside the folder (folders created) and returns its path.
    std::string Write(const std::string& AName, const std::string& AContent) const;

private:
    std::filesystem::path FDir;
};

std::string ReadAll(const std::string& AFileName);

// Path inside the public XJustiz data kept with the tests.
std::string XJustizPath(const std::string& ARelative);

// What a folder holds, entry by entry (paths relative to it): "dir", "link:<target>",
// "file:<bytes>" (a file over 1 MB: "large:<size>") or "other" for a FIFO or device.
std::map<std::string, std::string> Snapshot(const std::string& AFolder);

// chmod and stat; a failure fails the running test.
void SetMode(const std::string& APath, mode_t AMode);
struct stat StatOf(const std::string& APath);

// The message of what ACall throws, "" when it returns.
std::string ErrorOf(const std::function<void()>& ACall);

// As ErrorOf, but as root the call runs in a child process as the unprivileged user
// AUid/AGid, as a user without root's rights would run it.
std::string ErrorOfAsUser(const std::function<void()>& ACall, uid_t AUid, gid_t AGid);

// A document parsed from AXml as the program parses, and its root element.
struct TParsed {
    explicit TParsed(const std::string& AXml);
    std::unique_ptr<TXmlDocument> Doc;
    TXmlNode Root = nullptr;
};

// The request as a file: a minimal message in the header form up to XJustiz 3.5 asking for an
// eEB, from a court (A1001S, list version 3.6) to a law firm ("Kanzlei Muster");
// AHeaderExtra is inserted into the header before the partners, so partners there come
// first, and ABodyExtra after the header. tests/data/request_3_6_2.xml is one in the current
// header form.
std::string RequestXml(const std::string& AHeaderExtra = "", const std::string& ABodyExtra = "");

// The request as the reader returns it, from a court (B1400S) to a law firm whose name needs
// escaping ("Kanzlei Muster & Partner"), with one document.
TEEBRequestData SampleRequest();

// Validates AXml against the official returning-eEB schema; "" when valid, else the
// validator's messages (or why the schema could not be loaded).
std::string SchemaErrors(const std::string& AXml);
