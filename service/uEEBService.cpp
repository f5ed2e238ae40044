// One whole answer: read the request, build both outputs in memory, then replace the files.
#include "uEEBService.h"

#include "uEEBAnswer.h"
#include "uEEBFiles.h"
#include "uEEBPdfBuilder.h"
#include "uEEBReader.h"
#include "uEEBText.h"

#include <algorithm>

void TEEBService::CreateResponseFile(const std::string& AInputXJustizFile,
    const std::string& AOutputXmlFile, const std::string& AOutputPdfFile,
    const TEEBCreateOptions& AOptions)
{
    if (IsBlank(AOutputXmlFile))
        throw EEEBServiceError("Keine XML-Ausgabedatei übergeben.");
    if (AOptions.CreatePdf && IsBlank(AOutputPdfFile))
        throw EEEBServiceError("Keine PDF-Ausgabedatei übergeben.");

    // Both outputs exist in memory before any file is touched.
    const TEEBRequestData Data = LoadRequestDataFromFile(AInputXJustizFile);
    const std::string Xml = "\xEF\xBB\xBF" + BuildResponseXml362(Data, AOptions);
    std::string Pdf;
    if (AOptions.CreatePdf)
        Pdf = TEEBPdfBuilder::BuildPdfBytes(Data, AOptions);

    // A name that differs in letter case only is one file on many disks (USB sticks, network
    // shares, macOS), so it is refused too, with words that are true on every disk.
    const auto Match
        = [&](const std::string& AOutput) { return MatchTargets(AInputXJustizFile, AOutput); };
    const TTargetMatch Input
        = std::max(Match(AOutputXmlFile), AOptions.CreatePdf ? Match(AOutputPdfFile) : tmNone);
    const std::string KeepInput = " Bitte wählen Sie einen anderen Namen, damit die Nachricht des "
                                  "Gerichts erhalten bleibt.";
    if (Input == tmSameFile)
        throw EEEBServiceError("Die Ausgabedatei ist die eingehende Nachricht selbst." + KeepInput);
    if (Input == tmCaseTwin)
        throw EEEBServiceError(
            "Der Pfad der Ausgabedatei unterscheidet sich von dem der eingehenden Nachricht nur "
            "in Groß- und Kleinschreibung; viele Datenträger (USB-Sticks, Netzlaufwerke) nehmen "
            "beide für dieselbe Datei."
            + KeepInput);
    const std::string XmlName
        = " Bitte wählen Sie für die Antwort einen Namen mit der Endung .xml.";
    switch (AOptions.CreatePdf ? MatchTargets(AOutputXmlFile, AOutputPdfFile) : tmNone) {
    case tmNone: break;
    case tmSameFile:
        throw EEEBServiceError(
            "Die Antwort und das PDF würden in dieselbe Datei geschrieben." + XmlName);
    case tmCaseTwin:
        throw EEEBServiceError("Die Namen der Antwort und des PDFs unterscheiden sich nur in Groß- "
                               "und Kleinschreibung; viele Datenträger nehmen beide für dieselbe "
                               "Datei."
            + XmlName);
    }

    ForceDirectoriesOf(AOutputXmlFile);
    if (!AOptions.CreatePdf) {
        WriteFileAtomic(AOutputXmlFile, Xml);
        return;
    }
    ForceDirectoriesOf(AOutputPdfFile);
    // The PDF is renamed first, the answer last: the answer is what goes to the court, so its
    // rename is the moment the whole answer counts as written. When the answer's rename fails,
    // the old PDF is put back; only when that fails too does a new PDF stand beside the old
    // answer, and the message says so.
    const TFileToCommit Files[] = { { AOutputPdfFile, Pdf }, { AOutputXmlFile, Xml } };
    try {
        CommitFiles(Files);
    } catch (const EPartlyCommitted& E) {
        if (E.Replaced() == 0)
            throw;
        throw EFileError("Das PDF \u201E" + AOutputPdfFile
            + "\u201C wurde bereits geschrieben, die Antwort (XML) \u201E" + AOutputXmlFile
            + "\u201C jedoch nicht (" + E.Reason()
            + "). Eine bisherige Antwort unter diesem Namen ist unverändert."
            + (E.Kept().empty() ? ""
                                : " Das bisherige PDF liegt unter \u201E" + E.Kept() + "\u201C."));
    }
}
