// Every answer reported as created is one the court accepts: for each request, confirming
// and rejecting either give an answer the schema validates or a German refusal.
#include "support.h"

#include "uEEBClock.h"
#include "uEEBService.h"
#include "uEEBText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// Builds the decision part of the options: acceptance as given, a fixed rejection code and reason,
// and no PDF, so each run writes only the XML answer. The rejection fields are set even when
// confirming, so the two decisions differ only in the flag.
TEEBCreateOptions Decision(bool AAccepted)
{
    TEEBCreateOptions Options = TEEBCreateOptions::Default();
    Options.Accepted = AAccepted;
    Options.RejectionCode = "2";
    Options.RejectionText = "Anlage 3 fehlt.";
    Options.CreatePdf = false;
    return Options;
}

// Words of libxml2's and the system's English messages.
bool LooksEnglish(const std::string& AText)
{
    // Any single fragment counts as a hit, and matching is case-sensitive. A German refusal that
    // quotes input text containing one of these words, such as a name with "Document", would also
    // be reported as English.
    for (const char* Word : { "expected", "found", "Extra content", "Premature", "Document",
             "error", "Entity", "not allowed", "invalid", "Permission", "denied", "No such",
             "bad_alloc", "does not", "Couldn't", "huge", "too long", "too big", "memory" })
        if (AText.find(Word) != std::string::npos)
            return true;
    return false;
}

// At most one field is filled per call: Answer when the service returned, Refusal when it threw an
// Exception.
struct TOutcome {
    std::string Answer; // the written answer, when there is one
    std::string Refusal; // the message of a refusal
};

// Runs the service once in a fresh temporary directory. Only the four decision fields of AOptions
// are overwritten from Decision, so any other field, such as ReceiptDate, reaches the service as
// the caller set it. An exception not derived from Exception is not caught and fails the calling
// test.
TOutcome Answer(const std::string& AInput, bool AAccepted,
    const TEEBCreateOptions& AOptions = TEEBCreateOptions::Default())
{
    TTempDir Dir;
    TEEBCreateOptions Options = AOptions;
    const TEEBCreateOptions Base = Decision(AAccepted);
    Options.Accepted = Base.Accepted;
    Options.RejectionCode = Base.RejectionCode;
    Options.RejectionText = Base.RejectionText;
    Options.CreatePdf = false;
    const std::string Out = Dir.Path("antwort.xml");
    try {
        TEEBService::CreateResponseFile(AInput, Out, "", Options);
    } catch (const Exception& E) {
        // On a refusal the output path is not read, so whatever may have been written there is
        // ignored by callers of Answer.
        return { "", E.what() };
    }
    // The file is read while Dir still exists, because the return value is built before the local
    // directory object is destroyed.
    return { ReadAll(Out), "" };
}

// The property itself, for one input and both decisions.
void ExpectValidOrGermanRefusal(const std::string& AInput, const std::string& ACase,
    const TEEBCreateOptions& AOptions = TEEBCreateOptions::Default())
{
    // Both decisions are tried, because confirming and rejecting produce different answers from
    // the same input.
    for (const bool Accepted : { true, false }) {
        const TOutcome Got = Answer(AInput, Accepted, AOptions);
        const std::string Case = ACase + (Accepted ? ", confirmed" : ", rejected");
        // A refusal ends the case: only its language is checked here, not its wording, which the
        // calling tests compare themselves.
        if (!Got.Refusal.empty()) {
            EXPECT_FALSE(LooksEnglish(Got.Refusal)) << Case << ": " << Got.Refusal;
            continue;
        }
        // An empty error string from SchemaErrors means the schema accepted the answer.
        EXPECT_EQ(SchemaErrors(DecodeUtf8Strict(Got.Answer).data()), "") << Case;
    }
}

// Expected, word for word, for each sample in which no flag asks for an eEB.
const std::string NoEeb
    = "Für diese Nachricht ist kein elektronisches Empfangsbekenntnis angefordert.";
// The table shows that a 2.x message asking for no eEB, such as kein_eeb_v2_4.xml, gets NoEeb
// rather than this text, so the request check must come before the version check.
const std::string XJustiz2
    = "Diese Nachricht folgt XJustiz 2.x. Zemro eEB beantwortet Nachrichten ab XJustiz 3.x; "
      "bitte fordern Sie die Nachricht beim Gericht neu an.";

// Each public sample, and what it gets: a valid answer ("") or the refusal for its cause.
struct TSample {
    // Name of the file inside the samples folder, without a directory.
    const char* File;
    // Compared exactly with the refusal for both decisions; "" means an answer must be written and
    // must validate.
    std::string Refusal;
};

// The folder and this table must list the same file names, since EveryPublicSample compares them
// as sets after answering every row.
const TSample Samples[] = {
    // Requests that ask for an eEB; in aaz_v3_2 only a later document's flag does.
    { "Beispiel_synthetisch1.xml", "" },
    { "Beispiel_synthetisch2.xml", "" },
    { "xjustiz_nachricht_aaz_v3_2.xml", "" },
    { "xjustiz_nachricht_eeb1_v3_2.xml", "" },
    { "xjustiz_nachricht_eeb2_v3_2.xml", "" },
    { "xjustiz_nachricht_v3_2.xml", "" },
    // Requests of XJustiz 2.x that ask for an eEB.
    { "xjustiz_nachricht_aaz_v2_2_1.xml", XJustiz2 },
    { "xjustiz_nachricht_aaz_v2_4.xml", XJustiz2 },
    { "xjustiz_nachricht_eeb1_v2_4.xml", XJustiz2 },
    { "xjustiz_nachricht_eeb2_v2_4.xml", XJustiz2 },
    { "xjustiz_nachricht_v2_2_1.xml", XJustiz2 },
    { "xjustiz_nachricht_v2_4.xml", XJustiz2 },
    // Messages in which no flag of either spelling says yes.
    { "eeb1_v2_4.xml", NoEeb },
    { "eeb1_v3_2.xml", NoEeb },
    { "eeb2_v2_4.xml", NoEeb },
    { "eeb2_v3_2.xml", NoEeb },
    { "kein_eeb_v2_4.xml", NoEeb },
    { "kein_eeb_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_ablehnung.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_ag_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_ag_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_fa_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_fa_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_mg_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_mg_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_sg_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_empf_sg_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_abs_sonst_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_az_hat_raute.xml", NoEeb },
    { "xjustiz_nachricht_eda.xml", NoEeb },
    { "xjustiz_nachricht_empf_sonst_routingkz_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_empf_sonst_routingkz_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_empf_sonst_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_empf_sonst_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_kein_eeb_v2_4.xml", NoEeb },
    { "xjustiz_nachricht_kein_eeb_v3_2.xml", NoEeb },
    { "xjustiz_nachricht_keine_rolle.xml", NoEeb },
    { "xjustiz_nachricht_us553.xml", NoEeb },
};

// Each sample is answered with both decisions and must give exactly its row's refusal. Samples
// without one must also produce an answer the schema accepts.
TEST(Answers, EveryPublicSample)
{
    // Collected from the folder and compared with the table's names once the loop ends, so a new
    // sample fails the test until it gets a row.
    std::set<std::string> InFolder;
    for (const auto& Entry : std::filesystem::directory_iterator(XJustizPath("samples")))
        InFolder.insert(Entry.path().filename().string());
    std::set<std::string> InTable;
    for (const TSample& Sample : Samples) {
        InTable.insert(Sample.File);
        const std::string File = XJustizPath(std::string("samples/") + Sample.File);
        for (const bool Accepted : { true, false }) {
            const TOutcome Got = Answer(File, Accepted);
            // The same expected refusal applies to both decisions: no sample is refused for only
            // one of them.
            EXPECT_EQ(Got.Refusal, Sample.Refusal) << Sample.File;
            if (Got.Refusal.empty()) {
                EXPECT_EQ(SchemaErrors(DecodeUtf8Strict(Got.Answer).data()), "") << Sample.File;
            }
        }
    }
    // A sample added to the folder needs its row.
    EXPECT_EQ(InFolder, InTable);

    // Its recipient is free text over several lines, which the answer gives on one line.
    const TOutcome Synthetic = Answer(XJustizPath("samples/Beispiel_synthetisch1.xml"), true);
    // The expected element shows the recipient's lines joined by single spaces.
    EXPECT_NE(Synthetic.Answer.find(
                  "<tns:sonstige>Beispiel GmbH Apt. 42 XMLweg 9 61440 Oberursel</tns:sonstige>"),
        std::string::npos);
}

// Hostile variants of a small current request: each text replaces one part of it.
struct THostile {
    // Printed with every failure of the row.
    const char* Name;
    // Only the first occurrence of From in the base request is replaced by To.
    std::string From, To;
    // Matched with starts_with, so refusals with a variable tail, such as a byte offset, still
    // match.
    std::string Refusal; // start of the expected refusal; "" when the answer must validate
};

// Each fragment from here to Declaration must occur verbatim in request_3_6_2.xml, or
// HostileValues stops at its assertion.
const std::string Recipient = "<tns:sonstige>Rechtsanwältin Erika Mustermann</tns:sonstige>";
const std::string Court = R"(<tns:gericht listVersionID="3.6">
                        <code>B1400S</code>
                    </tns:gericht>)";
const std::string FileNumber = "<tns:aktenzeichen>3 C 123/26</tns:aktenzeichen>";
const std::string Id = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string Rubrum = "<tns:kurzrubrum>Meier ./. Schulze</tns:kurzrubrum>";
const std::string Root = "</tns:nachricht.gds.uebermittlungSchriftgutobjekte.0005005>";
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Required closing sentence of every refusal that concerns a value copied from the incoming
// message.
const std::string CourtRejects = "Das Gericht würde die Antwort zurückweisen.";

// Returns AText concatenated ATimes times; zero or a negative count gives an empty string.
std::string Repeated(const std::string& AText, int ATimes)
{
    std::string Result;
    for (int I = 0; I < ATimes; ++I)
        Result += AText;
    return Result;
}

// Rows with "" must yield a valid answer despite the odd input; the others must be refused with a
// German message beginning as given. The entity row inserts a DOCTYPE right after the declaration.
// The NUL row appends bytes after the root element's end. The text row uses 11,000,000 bytes,
// above the 10 MB limit in either reading: 10,000,000 or 10,485,760.
const THostile Hostile[] = {
    { "partner text with line breaks and tab", Recipient,
        "<tns:sonstige>RA Muster\n  Hauptstr. 1\t\n10115 Berlin</tns:sonstige>", "" },
    { "partner text with CR, U+0085 and U+2028", Recipient,
        "<tns:sonstige>RA Muster&#13;\u0085Hauptstr. 1\u2028Berlin</tns:sonstige>", "" },
    { "partner text with an emoji", Recipient, "<tns:sonstige>RA Muster \U0001F600</tns:sonstige>",
        "Der Empfänger der eingehenden Nachricht enthält das Zeichen „\U0001F600“ (U+1F600)" },
    { "partner text with a no-break space", Recipient,
        "<tns:sonstige>RA\u00A0Muster</tns:sonstige>",
        "Der Empfänger der eingehenden Nachricht enthält das Zeichen „\u00A0“ (U+00A0)" },
    { "file number with an en dash", FileNumber,
        "<tns:aktenzeichen>3 C 123/26 \u2013 B</tns:aktenzeichen>",
        "Das Aktenzeichen des Absenders der eingehenden Nachricht enthält das Zeichen „\u2013“ "
        "(U+2013)" },
    { "file number with a combining sequence", FileNumber,
        "<tns:aktenzeichen>3 C\u0300 123/26</tns:aktenzeichen>", "" },
    { "file number with a CR reference", FileNumber,
        "<tns:aktenzeichen>3 C&#13;123/26</tns:aktenzeichen>", "" },
    { "message id with a comment inside", Id, "0f8fad5b-d9cb-469f-<!-- x -->a165-70867728950e",
        "" },
    { "partner text with a comment inside", Recipient,
        "<tns:sonstige>Rechtsanwältin <!-- x -->Erika Mustermann<?p?></tns:sonstige>", "" },
    { "message id that is no UUID", Id, "abc-123",
        "Die Nachrichten-ID der eingehenden Nachricht („abc-123“) ist keine UUID" },
    { "pension body with list version 1.0", Court,
        "<tns:rvTraeger listVersionID=\"1.0\"><code>13</code></tns:rvTraeger>", "" },
    { "pension body with an unknown code", Court,
        "<tns:rvTraeger listVersionID=\"2.0\"><code>99</code></tns:rvTraeger>",
        "Der Absender der eingehenden Nachricht ist ein RV-Träger mit dem Code „99“" },
    { "police authority", Court, "<tns:polizeibehoerde><code>P123</code></tns:polizeibehoerde>",
        "" },
    { "document type with an entity bomb", Declaration,
        Declaration + "<!DOCTYPE m [<!ENTITY a '" + std::string(1000, 'x') + "'>]>",
        "Die Datei enthält eine Dokumenttypdeklaration" },
    { "NUL after the root element", Root, Root + std::string(1, '\0') + "<x/>",
        "Die Datei enthält bei Byte " },
    { "text node over 10 MB", Rubrum,
        "<tns:kurzrubrum>" + std::string(11'000'000, 'x') + "</tns:kurzrubrum>",
        "Die Datei kann nicht verarbeitet werden: Ein Text oder Wert darin ist länger als 10 MB" },
    { "not well-formed", Rubrum, "<tns:kurzrubrum>A & B</tns:kurzrubrum>",
        "Die Datei ist kein wohlgeformtes XML: " },
    { "undefined entity", Rubrum, "<tns:kurzrubrum>&auml;</tns:kurzrubrum>",
        "Die Datei ist kein wohlgeformtes XML: Die Datei verweist auf eine unbekannte Entität" },
    { "report items nested 200 deep", Rubrum,
        Rubrum + Repeated("<tns:dokument>", 200) + Repeated("</tns:dokument>", 200), "" },
};

TEST(Answers, HostileValues)
{
    // ZEMRO_TEST_DATA_DIR is a path fixed at build time; every row edits a fresh copy of this base
    // request.
    const std::string Base = ReadAll(std::string(ZEMRO_TEST_DATA_DIR) + "/request_3_6_2.xml");
    for (const THostile& C : Hostile) {
        std::string Xml = Base;
        const auto At = Xml.find(C.From);
        // ASSERT ends the whole test, since a missing fragment means the base file no longer fits
        // the table and every later row would be meaningless.
        ASSERT_NE(At, std::string::npos) << C.Name;
        Xml.replace(At, C.From.size(), C.To);
        TTempDir Dir;
        const std::string In = Dir.Write("in.xml", Xml);
        // The general property is checked first; the loop below then holds each decision to the
        // row's exact expectation.
        ExpectValidOrGermanRefusal(In, C.Name);
        for (const bool Accepted : { true, false }) {
            const TOutcome Got = Answer(In, Accepted);
            // An empty expected prefix matches any refusal, so only the next check makes a "" row
            // require that no refusal occurs.
            EXPECT_TRUE(Got.Refusal.starts_with(C.Refusal)) << C.Name << ": " << Got.Refusal;
            EXPECT_EQ(Got.Refusal.empty(), C.Refusal.empty()) << C.Name;
            // A refused copied value names its place in the incoming message and the reason.
            if (C.Refusal.find("der eingehenden Nachricht") != std::string::npos) {
                EXPECT_TRUE(Got.Refusal.ends_with(CourtRejects)) << C.Name;
            }
        }
    }
}

// An answer must reach someone: no partner, an empty code or an empty name on either side is
// refused before any file is touched. A court code the shipped list lacks is answered: the
// list can be older than the court's.
TEST(Answers, SenderAndRecipientMustBeNamed)
{
    // Both messages are compared exactly, for both decisions.
    const std::string NoSender
        = "Die Nachricht nennt keinen Absender; die Antwort hätte keinen Empfänger.";
    const std::string NoRecipient
        = "Die Nachricht nennt keinen Empfänger; die Antwort hätte keinen Absender.";
    struct Case {
        const char* Name;
        std::string From, To, Refusal;
    };
    // The last row expects the unknown court code X9999 to be answered rather than refused.
    const Case Cases[] = {
        { "no sender at all", Court, "", NoSender },
        { "no recipient at all", Recipient, "<!-- niemand -->", NoRecipient },
        { "court with an empty code", Court,
            "<tns:gericht listVersionID=\"3.6\"><code/></tns:gericht>", NoSender },
        { "court code of white space", Court, "<tns:gericht><code> \n\u00A0</code></tns:gericht>",
            NoSender },
        { "pension body with an empty code", Court,
            "<tns:rvTraeger listVersionID=\"2.0\"><code></code></tns:rvTraeger>", NoSender },
        { "tax office with an empty code", Recipient,
            "<tns:finanzbehoerde><code> </code></tns:finanzbehoerde>", NoRecipient },
        { "police authority with an empty code", Recipient,
            "<tns:polizeibehoerde><code/></tns:polizeibehoerde>", NoRecipient },
        { "empty name", Recipient, "<tns:sonstige></tns:sonstige>", NoRecipient },
        { "name of a comment", Court, "<tns:sonstige> <!-- x --> </tns:sonstige>", NoSender },
        { "name of line breaks in CDATA", Recipient,
            "<tns:sonstige><![CDATA[\n\u2028]]></tns:sonstige>", NoRecipient },
        { "court code not in the shipped list", Court,
            "<tns:gericht><code>X9999</code></tns:gericht>", "" },
    };
    const std::string Base = ReadAll(std::string(ZEMRO_TEST_DATA_DIR) + "/request_3_6_2.xml");
    for (const Case& C : Cases) {
        std::string Xml = Base;
        const auto At = Xml.find(C.From);
        ASSERT_NE(At, std::string::npos) << C.Name;
        Xml.replace(At, C.From.size(), C.To);
        // Input and output live in separate directories, so the emptiness check below sees only
        // what the service wrote.
        const TTempDir In;
        const TTempDir Out;
        for (const bool Accepted : { true, false }) {
            TEEBCreateOptions Options = Decision(Accepted);
            // The PDF is enabled here so that a refusal is also shown to leave no PDF behind.
            Options.CreatePdf = true;
            EXPECT_EQ(ErrorOf([&] {
                // The input is rewritten to the same path on each iteration; the output paths are
                // reused too.
                TEEBService::CreateResponseFile(In.Write("in.xml", Xml), Out.Path("antwort.xml"),
                    Out.Path("antwort.pdf"), Options);
            }),
                C.Refusal)
                << C.Name;
            if (!C.Refusal.empty()) {
                // For a refused case the output directory must hold nothing at all, neither the
                // XML answer nor the PDF.
                EXPECT_TRUE(Snapshot(Out.Path("")).empty()) << C.Name;
            } else {
                // Only the XML answer is validated; the PDF is neither opened nor checked.
                EXPECT_EQ(
                    SchemaErrors(DecodeUtf8Strict(ReadAll(Out.Path("antwort.xml"))).data()), "")
                    << C.Name;
            }
        }
    }
}

TEST(Answers, ReceiptDatesFromTheYearOneToToday)
{
    using namespace std::chrono;
    const std::string In = std::string(ZEMRO_TEST_DATA_DIR) + "/request_3_6_2.xml";
    // Date(Y) is midnight at the start of 31 December of year Y, as local days. std::chrono::year
    // accepts 0, -1 and 10000, so these dates can be built and handed to the service.
    const auto Date
        = [](int AYear) { return TDateTime(local_days(year(AYear) / 12 / 31).time_since_epoch()); };
    // Today at midnight: adding 23:59 stays within today, and adding one day gives tomorrow.
    const TDateTime Today = floor<days>(LocalNow());
    const std::string OutOfRange
        = "Das Empfangsdatum muss zwischen dem 01.01.0001 und dem 31.12.9999 liegen.";
    const auto Future = [](TDateTime ADate) {
        return "Das Empfangsdatum " + GermanDate(ADate) + " liegt in der Zukunft.";
    };
    struct Case {
        std::string Name;
        TDateTime Date;
        std::string Refusal; // "" when the answer is written
    };
    // Year 10000 is also in the future but must give OutOfRange, so the range check takes
    // precedence. 31.12.9999 lies inside the range and therefore gets the future refusal instead.
    const Case Cases[] = {
        { "year 0", Date(0), OutOfRange },
        { "year -1", Date(-1), OutOfRange },
        { "year 10000", Date(10000), OutOfRange },
        { "last day of 9999", Date(9999), Future(Date(9999)) },
        { "tomorrow", Today + days(1), Future(Today + days(1)) },
        { "year 1", Date(1), "" },
        { "today, late in the evening", Today + hours(23) + minutes(59), "" },
    };
    for (const Case& C : Cases) {
        // Only ReceiptDate differs from the defaults, and Answer passes it through because it
        // overwrites just the decision fields.
        TEEBCreateOptions Options = TEEBCreateOptions::Default();
        Options.ReceiptDate = C.Date;
        for (const bool Accepted : { true, false })
            EXPECT_EQ(Answer(In, Accepted, Options).Refusal, C.Refusal) << C.Name;
        // Run after the exact comparison: any refusal must also be German, and any written answer
        // must validate.
        ExpectValidOrGermanRefusal(In, C.Name, Options);
    }
}

} // namespace
