// Helpers for the service tests: a temporary folder and small files in it.
#pragma once

#include "uEEBService.h"
#include "uEEBXml.h"

#include <filesystem>
#include <string>

// A fresh folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string Path(const std::string& AName) const { return (FDir / AName).string(); }
    // Writes AContent to AName inside the folder and returns its path.
    std::string Write(const std::string& AName, const std::string& AContent) const;

private:
    std::filesystem::path FDir;
};

std::string ReadAll(const std::string& AFileName);

// Root element of a document parsed from AXml (kept alive by ADoc).
TXmlNode ParseRoot(const std::string& AXml, std::unique_ptr<TXmlDocument>& ADoc);

// Path inside the public XJustiz data folder, or "" when it is missing.
std::string XJustizPath(const std::string& ARelative);

// Request fixture: a minimal 3.2-style message asking for an eEB; AHeaderExtra and
// ABodyExtra are inserted into the header and after it.
std::string RequestXml(const std::string& AHeaderExtra = "", const std::string& ABodyExtra = "");

// Validates AXml against the official returning-eEB schema; "" when valid, else the
// validator's messages. ASkipReason is set when the schema folder is missing.
std::string SchemaErrors(const std::string& AXml, std::string& ASkipReason);

// A request record as the reader would return it, with both partners courts.
TEEBRequestData SampleRequest();
