// Helpers for the service tests: fixtures, parsing and schema validation.
#pragma once

#include "uEEBAnswer.h"
#include "uEEBReader.h"
#include "uEEBService.h"
#include "uEEBXml.h"

#include "test_support.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// Root element of a document parsed from AXml (kept alive by ADoc).
TXmlNode ParseRoot(const std::string& AXml, std::unique_ptr<TXmlDocument>& ADoc);

// Request fixture: a minimal 3.2-style message asking for an eEB, from a court (A1001S, list
// version 3.6) to a law firm ("Kanzlei Muster"); AHeaderExtra is inserted into the header
// before the partners, so partners there come first, and ABodyExtra after the header.
std::string RequestXml(const std::string& AHeaderExtra = "", const std::string& ABodyExtra = "");

// Validates AXml against the official returning-eEB schema; "" when valid, else the
// validator's messages (or why the schema could not be loaded).
std::string SchemaErrors(const std::string& AXml);

// A request record as the reader would return it, with both partners courts.
TEEBRequestData SampleRequest();

// What a folder holds, entry by entry (paths relative to it): "dir", "link:<target>",
// "file:<bytes>" (a file over 1 MB: "large:<size>") or "other" for a FIFO or device.
std::map<std::string, std::string> Snapshot(const std::string& AFolder);

// The message of what ACall throws, "" when it returns.
std::string ErrorOf(const std::function<void()>& ACall);

// As ErrorOf, but as root the call runs in a child process as the unprivileged user
// AUid/AGid, as a user without root's rights would run it.
std::string ErrorOfAsUser(const std::function<void()>& ACall, uid_t AUid, gid_t AGid);
