#include "uEEBPdfBuilder.h"

#include "uEEBText.h"
#include "uEEBXml.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

#if defined(__APPLE__)
#include <crt_externs.h>
#include <cstdint>
#include <mach-o/dyld.h>
#include <xlocale.h>
#elif defined(__GLIBC__)
#include <cerrno>
#endif

namespace {

// --- Bytes of the file

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five positions the code page leaves
// undefined. Every other byte stands for the code point of the same value.
constexpr std::array<char16_t, 32> CP1252High = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

char Windows1252Byte(char16_t AUnit)
{
    if (AUnit < 0x80 || (AUnit >= 0xA0 && AUnit <= 0xFF))
        return static_cast<char>(AUnit);
    for (std::size_t I = 0; I < CP1252High.size(); ++I)
        if (CP1252High[I] != 0 && CP1252High[I] == AUnit)
            return static_cast<char>(0x80 + I);
    return '?';
}

// One byte per UTF-16 code unit, so a character beyond U+FFFF gives "??".
std::string ToWindows1252(std::string_view AText)
{
    bool Ascii = true;
    for (const char C : AText)
        Ascii = Ascii && static_cast<unsigned char>(C) < 0x80;
    if (Ascii)
        return std::string(AText);
    std::string Result;
    for (const char16_t Unit : Utf8ToUtf16(AText))
        Result += Windows1252Byte(Unit);
    return Result;
}

// One 20-byte cross-reference entry.
std::string XrefEntry(std::size_t AOffset, int AGeneration, char AType)
{
    std::array<char, 32> Buffer {};
    std::snprintf(Buffer.data(), Buffer.size(), "%010llu %05d %c \n",
        static_cast<unsigned long long>(AOffset), AGeneration, AType);
    return Buffer.data();
}

// --- Texts counted in UTF-16 code units

std::u16string IsoDateToGermanDate16(const std::u16string& AValue)
{
    if (AValue.size() >= 10 && AValue[4] == u'-' && AValue[7] == u'-')
        return AValue.substr(8, 2) + u"." + AValue.substr(5, 2) + u"." + AValue.substr(0, 4);
    return AValue;
}

// --- Dates of the page

struct TDateParts {
    int Year;
    unsigned Month;
    unsigned Day;
    long Hour;
    long Minute;
};

TDateParts SplitDateTime(TDateTime AValue)
{
    const auto Day = std::chrono::floor<std::chrono::days>(AValue);
    const std::chrono::year_month_day Date { Day };
    const std::chrono::hh_mm_ss Time { AValue - Day };
    return { static_cast<int>(Date.year()), static_cast<unsigned>(Date.month()),
        static_cast<unsigned>(Date.day()), static_cast<long>(Time.hours().count()),
        static_cast<long>(Time.minutes().count()) };
}

// "dd.mm.yyyy"; the points are fixed whatever the locale.
std::string GermanDate(TDateTime AValue)
{
    const TDateParts Parts = SplitDateTime(AValue);
    std::array<char, 48> Buffer {};
    std::snprintf(
        Buffer.data(), Buffer.size(), "%02u.%02u.%04d", Parts.Day, Parts.Month, Parts.Year);
    return Buffer.data();
}

// "dd.mm.yyyy hh" + separator + "nn".
std::string GermanDateTime(TDateTime AValue, const std::string& ATimeSeparator)
{
    const TDateParts Parts = SplitDateTime(AValue);
    std::array<char, 16> Hour {};
    std::array<char, 16> Minute {};
    std::snprintf(Hour.data(), Hour.size(), "%02ld", Parts.Hour);
    std::snprintf(Minute.data(), Minute.size(), "%02ld", Parts.Minute);
    return GermanDate(AValue) + " " + Hour.data() + ATimeSeparator + Minute.data();
}

std::string LocaleTimeSeparator()
{
    // The user's LC_TIME (through LC_ALL, LC_TIME or LANG), not the process's C locale.
    const locale_t Locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (Locale == static_cast<locale_t>(nullptr))
        return ":";
    const std::string Format = nl_langinfo_l(T_FMT, Locale);
    freelocale(Locale);
    return TimeSeparatorOfFormat(Format);
}

// --- The acknowledgement page

void LayoutPage(TSimplePdf& APdf, const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const TPdfFooterTime& AFooter)
{
    double Y = 800;
    APdf.AddBoldLine(Y, 50, "Elektronisches Empfangsbekenntnis", 16);

    // Box 1: the incoming message.
    APdf.AddBox(45, 575, 505, 190);
    Y = 735;
    APdf.AddBoldLine(Y, 60, "Nachricht", 11);
    APdf.AddLine(Y, 60, "Absender: " + PartnerToText(AData.AbsenderHin), 10);
    APdf.AddLine(Y, 60, "Empfänger: " + PartnerToText(AData.EmpfaengerHin), 10);
    APdf.AddLine(Y, 60, "Aktenzeichen Absender: " + AData.AktenzeichenAbsenderHin, 10);
    APdf.AddLine(Y, 60, "Aktenzeichen Empfänger: " + AData.AktenzeichenEmpfaengerHin, 10);
    APdf.AddLine(Y, 60, "Fremde Nachrichten-ID: " + AData.OriginalOwnMessageID, 10);
    if (!IsBlank(AData.Kurzrubrum))
        APdf.AddLine(Y, 60, "Kurzrubrum: " + AData.Kurzrubrum, 10);
    if (!IsBlank(AData.ErstellungszeitpunktHin))
        APdf.AddLine(Y, 60,
            "Erstellungszeitpunkt der Nachricht: "
                + IsoDateTimeToGermanDateTime(AData.ErstellungszeitpunktHin),
            10);

    // Box 2: the decision, always at the same height.
    Y = 525;
    APdf.AddBox(45, 430, 505, 130);
    APdf.AddBoldLine(Y, 60, "Erklärung", 11);
    APdf.AddLine(Y, 60,
        AOptions.Accepted ? "Der Empfang wird bestätigt." : "Der Empfang wird abgelehnt.", 10);
    APdf.AddLine(Y, 60, "Datum: " + GermanDate(AOptions.ReceiptDate), 10);
    APdf.AddLine(Y, 60,
        AOptions.DeviatingRecipient ? "Abweichender Zustellungsempfänger: ja"
                                    : "Abweichender Zustellungsempfänger: nein",
        10);
    if (!AOptions.Accepted) {
        APdf.AddLine(Y, 60, "Ablehnungscode: " + AOptions.RejectionCode, 10);
        if (!IsBlank(AOptions.RejectionText))
            APdf.AddLine(Y, 60, "Begründung: " + AOptions.RejectionText, 10);
    }

    // Box 3: the documents; it follows the decision lines, and the list stops above the footer.
    Y -= 80;
    APdf.AddBox(45, 165, 505, 250);
    APdf.AddBoldLine(Y, 60, "Vom eEB betroffene Schriftgutobjekte", 11);
    if (AData.ReportItems.empty())
        APdf.AddLine(Y, 60, "Keine Detaildaten gefunden.", 10);
    for (std::size_t I = 0; I < AData.ReportItems.size(); ++I) {
        if (Y < 200)
            break;
        const TEEBReportItem& Item = AData.ReportItems[I];
        APdf.AddLine(Y, 60,
            std::to_string(I + 1) + ". " + Item.Anzeigename + " | Typ: " + Item.Typ
                + " | Datum: " + IsoDateToGermanDate(Item.DatumDesSchreibens),
            10);
    }

    // Footer.
    Y = 120;
    APdf.AddLine(Y, 50, "Erstellt mit Zemro eEB", 10);
    APdf.AddLine(Y, 50, "Erstellt am: " + GermanDateTime(AFooter.Now, AFooter.TimeSeparator), 10);
}

// --- Paths and the code list

// Joins like the platform's path combine: an empty or overridden part drops out.
std::string CombinePath(const std::string& AFirst, const std::string& ASecond)
{
    if (ASecond.empty())
        return AFirst;
    if (AFirst.empty() || ASecond.front() == '/')
        return ASecond;
    return AFirst.back() == '/' ? AFirst + ASecond : AFirst + "/" + ASecond;
}

// The running program's path from the system; argv[0] only where the system has none,
// since a program started through PATH gets a bare name there.
std::string ProgramPath()
{
#if defined(__APPLE__)
    std::uint32_t Size = 0;
    _NSGetExecutablePath(nullptr, &Size);
    std::string Path(Size, '\0');
    if (_NSGetExecutablePath(Path.data(), &Size) == 0)
        return Path.c_str();
    char** Argv = *_NSGetArgv();
    return Argv != nullptr && Argv[0] != nullptr ? Argv[0] : "";
#elif defined(__linux__)
    std::error_code Error;
    const std::filesystem::path Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    if (!Error)
        return Path.string();
#if defined(__GLIBC__)
    return program_invocation_name != nullptr ? program_invocation_name : "";
#else
    return {};
#endif
#else
    return {};
#endif
}

std::string_view NameOf(TXmlNode ANode) { return reinterpret_cast<const char*>(ANode->name); }

std::string_view LocalPartOf(TXmlNode ANode)
{
    const std::string_view Name = NameOf(ANode);
    const std::size_t Colon = Name.rfind(':');
    return Colon == std::string_view::npos ? Name : Name.substr(Colon + 1);
}

std::string_view NamespaceOf(TXmlNode ANode)
{
    if (ANode->ns == nullptr || ANode->ns->href == nullptr)
        return {};
    return reinterpret_cast<const char*>(ANode->ns->href);
}

bool IsElementNamedIgnoringCase(TXmlNode ANode, std::string_view ALocalName)
{
    return ANode->type == XML_ELEMENT_NODE && SameText(LocalPartOf(ANode), ALocalName);
}

// First child element named exactly AName (qualified or local) in no namespace or in the
// parent's, when the parent has one.
TXmlNode FindNamedChild(TXmlNode AParent, std::string_view AName)
{
    const std::string_view ParentNamespace = NamespaceOf(AParent);
    for (TXmlNode Child = AParent->children; Child != nullptr; Child = Child->next) {
        if (Child->type != XML_ELEMENT_NODE)
            continue;
        if (LocalPartOf(Child) != AName && QualifiedNameOf(Child) != AName)
            continue;
        const std::string_view ChildNamespace = NamespaceOf(Child);
        if (!ParentNamespace.empty() && !ChildNamespace.empty()
            && !SameText(ChildNamespace, ParentNamespace))
            continue;
        return Child;
    }
    return nullptr;
}

} // namespace

// --- TSimplePdf

std::string PdfNum(double AValue)
{
    // Large enough for any double in fixed notation; "+ 0.0" turns -0 into 0.
    std::array<char, 400> Buffer {};
    const auto Result = std::to_chars(
        Buffer.data(), Buffer.data() + Buffer.size(), AValue + 0.0, std::chars_format::fixed, 2);
    return std::string(Buffer.data(), Result.ptr);
}

std::string EscapePdfString(const std::string& AText)
{
    std::string Result;
    Result.reserve(AText.size());
    for (const char C : AText) {
        if (C == '\\' || C == '(' || C == ')')
            Result += '\\';
        Result += C;
    }
    return Result;
}

std::string PdfText(const std::string& AText) { return EscapePdfString(AText); }

void TSimplePdf::AddTextLine(
    const char* AFont, double& AY, double AX, const std::string& AText, int ASize)
{
    FPagesContent.push_back(std::string("BT /") + AFont + " " + std::to_string(ASize) + " Tf "
        + PdfNum(AX) + " " + PdfNum(AY) + " Td (" + PdfText(AText) + ") Tj ET");
    AY -= static_cast<double>(ASize) + 5;
}

void TSimplePdf::AddLine(double& AY, double AX, const std::string& AText, int ASize)
{
    AddTextLine("F1", AY, AX, AText, ASize);
}

void TSimplePdf::AddBoldLine(double& AY, double AX, const std::string& AText, int ASize)
{
    AddTextLine("F2", AY, AX, AText, ASize);
}

void TSimplePdf::AddBox(double X, double Y, double W, double H)
{
    FPagesContent.push_back(
        PdfNum(X) + " " + PdfNum(Y) + " " + PdfNum(W) + " " + PdfNum(H) + " re S");
}

std::string TSimplePdf::FileBytes() const
{
    std::string Content;
    for (const std::string& Line : FPagesContent)
        Content += Line + "\n";

    // Objects; the last three refer to numbers known only once all are registered.
    std::vector<std::string> Objects;
    const auto AddObject = [&Objects](const std::string& ABody) {
        Objects.push_back(ABody);
        return static_cast<int>(Objects.size());
    };
    const int FontRegular = AddObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const int FontBold = AddObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    // One byte per UTF-16 code unit in the file, so that is the stream's length.
    const int Contents = AddObject("<< /Length " + std::to_string(Utf8ToUtf16(Content).size())
        + " >>\nstream\n" + Content + "endstream");
    const int Page = AddObject("");
    const int Pages = AddObject("");
    const int Catalog = AddObject("");
    Objects[Page - 1] = "<< /Type /Page /Parent " + std::to_string(Pages)
        + " 0 R /MediaBox [0 0 595 842] " + "/Resources << /Font << /F1 "
        + std::to_string(FontRegular) + " 0 R /F2 " + std::to_string(FontBold)
        + " 0 R >> >> /Contents " + std::to_string(Contents) + " 0 R >>";
    Objects[Pages - 1] = "<< /Type /Pages /Kids [" + std::to_string(Page) + " 0 R] /Count 1 >>";
    Objects[Catalog - 1] = "<< /Type /Catalog /Pages " + std::to_string(Pages) + " 0 R >>";

    std::string File = "%PDF-1.4\n";

    // Objects, each offset noted as its "N 0 obj" line begins.
    std::vector<std::size_t> Offsets;
    for (std::size_t I = 0; I < Objects.size(); ++I) {
        Offsets.push_back(File.size());
        File += std::to_string(I + 1) + " 0 obj\n" + ToWindows1252(Objects[I]) + "\nendobj\n";
    }

    // Cross-reference table: the free head, then one 20-byte line per object.
    const std::size_t Xref = File.size();
    File += "xref\n0 " + std::to_string(Objects.size() + 1) + "\n";
    File += XrefEntry(0, 65535, 'f');
    for (const std::size_t Offset : Offsets)
        File += XrefEntry(Offset, 0, 'n');

    File += "trailer\n<< /Size " + std::to_string(Objects.size() + 1) + " /Root "
        + std::to_string(Catalog) + " 0 R >>\n";
    File += "startxref\n" + std::to_string(Xref) + "\n%%EOF";

    return File;
}

void TSimplePdf::SaveToFile(const std::string& AFileName)
{
    const std::string File = FileBytes();
    // A folder that cannot be made shows up as the write error below.
    ForceDirectoriesOf(AFileName);
    WriteFileAtomic(AFileName, File);
}

// --- TEEBPdfBuilder

void TEEBPdfBuilder::BuildPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const std::string& AOutputPdfFile)
{
    BuildPdf(AData, AOptions, AOutputPdfFile, CurrentFooterTime());
}

void TEEBPdfBuilder::BuildPdf(const TEEBRequestData& AData, const TEEBCreateOptions& AOptions,
    const std::string& AOutputPdfFile, const TPdfFooterTime& AFooter)
{
    if (IsBlank(AOutputPdfFile))
        throw Exception("Keine PDF-Ausgabedatei übergeben.");
    const std::string File = BuildPdfBytes(AData, AOptions, AFooter);
    ForceDirectoriesOf(AOutputPdfFile);
    WriteFileAtomic(AOutputPdfFile, File);
}

std::string TEEBPdfBuilder::BuildPdfBytes(
    const TEEBRequestData& AData, const TEEBCreateOptions& AOptions, const TPdfFooterTime& AFooter)
{
    TSimplePdf Pdf;
    LayoutPage(Pdf, AData, AOptions, AFooter);
    return Pdf.FileBytes();
}

TPdfFooterTime CurrentFooterTime()
{
    const auto Now = std::chrono::system_clock::now();
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
    std::tm Local {};
    localtime_r(&Seconds, &Local);
    const auto LocalNow = std::chrono::floor<std::chrono::milliseconds>(Now)
        + std::chrono::seconds(Local.tm_gmtoff);
    return { TDateTime(LocalNow.time_since_epoch()), LocaleTimeSeparator() };
}

std::string TimeSeparatorOfFormat(const std::string& ATimeFormat)
{
    // Tokens: a conversion letter, or literal text (conversion 0).
    struct TToken {
        char Conversion;
        std::string Text;
    };
    std::vector<TToken> Tokens;
    for (std::size_t I = 0; I < ATimeFormat.size(); ++I) {
        if (ATimeFormat[I] != '%' || I + 1 >= ATimeFormat.size()) {
            Tokens.push_back({ 0, std::string(1, ATimeFormat[I]) });
            continue;
        }
        ++I;
        // glibc flags and width, then the E or O modifier.
        while (I + 1 < ATimeFormat.size()
            && std::string_view("_-0^#123456789").find(ATimeFormat[I]) != std::string_view::npos)
            ++I;
        if (I + 1 < ATimeFormat.size() && (ATimeFormat[I] == 'E' || ATimeFormat[I] == 'O'))
            ++I;
        const char Conversion = ATimeFormat[I];
        if (Conversion == '%')
            Tokens.push_back({ 0, "%" });
        else if (Conversion == 'T')
            Tokens.insert(
                Tokens.end(), { { 'H', "" }, { 0, ":" }, { 'M', "" }, { 0, ":" }, { 'S', "" } });
        else if (Conversion == 'R')
            Tokens.insert(Tokens.end(), { { 'H', "" }, { 0, ":" }, { 'M', "" } });
        else
            Tokens.push_back({ Conversion, "" });
    }

    for (std::size_t I = 0; I < Tokens.size(); ++I) {
        if (std::string_view("HIkl").find(Tokens[I].Conversion) == std::string_view::npos)
            continue;
        std::string Between;
        std::size_t Next = I + 1;
        for (; Next < Tokens.size() && Tokens[Next].Conversion == 0; ++Next)
            Between += Tokens[Next].Text;
        if (Next < Tokens.size() && Tokens[Next].Conversion == 'M' && !Between.empty())
            return Between;
        break;
    }
    return ":";
}

std::string IsoDateToGermanDate(const std::string& AValue)
{
    const std::u16string Value = Utf8ToUtf16(AValue);
    if (Value.size() >= 10 && Value[4] == u'-' && Value[7] == u'-')
        return Utf16ToUtf8(IsoDateToGermanDate16(Value));
    return AValue;
}

std::string IsoDateTimeToGermanDateTime(const std::string& AValue)
{
    const std::u16string Value = Utf8ToUtf16(AValue);
    if (Value.size() < 10)
        return AValue;
    const std::u16string Date = IsoDateToGermanDate16(Value.substr(0, 10));
    if (Value.size() < 16)
        return Utf16ToUtf8(Date);
    return Utf16ToUtf8(Date + u", " + Value.substr(11, 5) + u" Uhr");
}

// --- Partners and the code list

std::string PartnerToText(const TEEBPartner& APartner)
{
    switch (APartner.Kind) {
    case epGericht: {
        const std::string Name = FindCodeListValue(
            CombinePath(GetAppResourcePath(), CombinePath("codelisten_typ3", "GDS.Gerichte.xml")),
            APartner.Value);
        return Name.empty() ? "Gerichtscode: " + APartner.Value
                            : Name + " (" + APartner.Value + ")";
    }
    case epRvTraeger: return "RV-Träger: " + APartner.Value;
    case epFinanzbehoerde: return "Finanzbehörde: " + APartner.Value;
    case epPolizeibehoerde: return "Polizeibehörde: " + APartner.Value;
    default: return APartner.Value;
    }
}

std::string GetAppResourcePath()
{
    const std::string Program = ProgramPath();
    const std::size_t Slash = Program.rfind('/');
    std::filesystem::path Folder
        = (Slash == std::string::npos ? std::string() : Program.substr(0, Slash + 1)) + "../";
    if (Folder.is_relative())
        Folder = std::filesystem::current_path() / Folder;
    // Resolved as text: a symbolic link on the way is not followed.
    return CombinePath(Folder.lexically_normal().string(), "Resources");
}

std::string FindCodeListValue(const std::string& ACodeListFile, const std::string& ACode)
{
    if (IsBlank(ACodeListFile) || IsBlank(ACode) || !FileExists(ACodeListFile))
        return {};
    // The cause alone would not say that the court list is meant.
    const std::string Unreadable
        = "Die Gerichtsliste \u201E" + ACodeListFile + "\u201C kann nicht gelesen werden: ";
    const TXmlDocument Document = [&] {
        try {
            return ParseXmlFile(ACodeListFile);
        } catch (const EXMLParseError& E) {
            throw EXMLParseError(Unreadable + E.what());
        } catch (const EFileError& E) {
            throw EFileError(Unreadable + E.what());
        }
    }();
    const TXmlNode Root = Document.DocumentElement();
    if (Root == nullptr)
        return {};
    const TXmlNode List = FindNamedChild(Root, "SimpleCodeList");
    if (List == nullptr)
        return {};

    for (TXmlNode Row = List->children; Row != nullptr; Row = Row->next) {
        if (!IsElementNamedIgnoringCase(Row, "Row"))
            continue;
        std::string Code;
        std::string Name;
        // The last "code" and the last "wert" column of the row count.
        for (TXmlNode Value = Row->children; Value != nullptr; Value = Value->next) {
            if (!IsElementNamedIgnoringCase(Value, "Value"))
                continue;
            const TXmlNode SimpleValue = FindNamedChild(Value, "SimpleValue");
            if (SimpleValue == nullptr)
                continue;
            const std::string ColumnId = AttributeValue(Value, "ColumnRef").value_or("");
            if (SameText(ColumnId, "code"))
                Code = Trim(ElementText(SimpleValue));
            else if (SameText(ColumnId, "wert"))
                Name = Trim(ElementText(SimpleValue));
        }
        if (SameText(Code, ACode))
            return Name;
    }
    return {};
}
