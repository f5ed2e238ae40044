// Helpers for the service tests: fixtures, parsing and schema validation.
#pragma once

#include "uEEBService.h"
#include "uEEBXml.h"

#include "test_support.h"

#include <memory>
#include <string>

// Root element of a document parsed from AXml (kept alive by ADoc).
TXmlNode ParseRoot(const std::string& AXml, std::unique_ptr<TXmlDocument>& ADoc);

// Request fixture: a minimal 3.2-style message asking for an eEB; AHeaderExtra and
// ABodyExtra are inserted into the header and after it.
std::string RequestXml(const std::string& AHeaderExtra = "", const std::string& ABodyExtra = "");

// Validates AXml against the official returning-eEB schema; "" when valid, else the
// validator's messages. ASkipReason is set when the schema folder is missing.
std::string SchemaErrors(const std::string& AXml, std::string& ASkipReason);

// A request record as the reader would return it, with both partners courts.
TEEBRequestData SampleRequest();
