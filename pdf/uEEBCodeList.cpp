#include "uEEBCodeList.h"

#include "uEEBFiles.h"
#include "uEEBText.h"
#include "uEEBXml.h"

#include <filesystem>
#include <string_view>

#if defined(__APPLE__)
#include <crt_externs.h>
#include <cstdint>
#include <mach-o/dyld.h>
#elif defined(__GLIBC__)
#include <cerrno>
#endif

namespace {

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

// The part of the name after its last colon.
std::string_view LocalPartOf(TXmlNode ANode)
{
    const std::string_view Name = NameOf(ANode);
    const std::size_t Colon = Name.rfind(':');
    return Colon == std::string_view::npos ? Name : Name.substr(Colon + 1);
}

bool IsElementNamedIgnoringCase(TXmlNode ANode, std::string_view ALocalName)
{
    return IsElement(ANode) && SameText(LocalPartOf(ANode), ALocalName);
}

// First child element named exactly AName (qualified or local) in no namespace or in the
// parent's, when the parent has one.
TXmlNode FindNamedChild(TXmlNode AParent, std::string_view AName)
{
    const std::string_view ParentNamespace = NamespaceOf(AParent);
    for (TXmlNode Child = FirstElementChild(AParent); Child; Child = NextElementSibling(Child)) {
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

std::string CourtListFile()
{
    return CombinePath(GetAppResourcePath(), CombinePath("codelisten_typ3", "GDS.Gerichte.xml"));
}

std::string CourtText(const std::string& ACode, const std::string& AName)
{
    return AName.empty() ? "Gerichtscode: " + ACode : AName + " (" + ACode + ")";
}

} // namespace

std::string PartnerToText(const TEEBPartner& APartner)
{
    switch (APartner.Kind) {
    case epGericht:
        return CourtText(APartner.Value, FindCodeListValue(CourtListFile(), APartner.Value));
    case epRvTraeger: return "RV-Träger: " + APartner.Value;
    case epFinanzbehoerde: return "Finanzbehörde: " + APartner.Value;
    case epPolizeibehoerde: return "Polizeibehörde: " + APartner.Value;
    default: return APartner.Value;
    }
}

std::array<std::string, 2> PartnerTexts(
    const TEEBPartner& AAbsender, const TEEBPartner& AEmpfaenger)
{
    const bool Courts[] = { AAbsender.Kind == epGericht, AEmpfaenger.Kind == epGericht };
    if (!Courts[0] && !Courts[1])
        return { PartnerToText(AAbsender), PartnerToText(AEmpfaenger) };
    // A partner that is no court looks nothing up: its code stands blank here.
    const std::vector<std::string> Names = FindCodeListValues(CourtListFile(),
        { Courts[0] ? AAbsender.Value : std::string(),
            Courts[1] ? AEmpfaenger.Value : std::string() });
    return { Courts[0] ? CourtText(AAbsender.Value, Names[0]) : PartnerToText(AAbsender),
        Courts[1] ? CourtText(AEmpfaenger.Value, Names[1]) : PartnerToText(AEmpfaenger) };
}

std::string GetAppResourcePath()
{
    const std::string Program = ProgramPath();
    const std::size_t Slash = Program.rfind('/');
    std::filesystem::path Folder
        = (Slash == std::string::npos ? std::string() : Program.substr(0, Slash + 1)) + "../";
    if (Folder.is_relative()) {
        // Without a readable current folder the path stays relative: the list is then not
        // found, and courts are shown by their code.
        std::error_code Error;
        const std::filesystem::path Current = std::filesystem::current_path(Error);
        if (!Error)
            Folder = Current / Folder;
    }
    // Resolved as text: a symbolic link on the way is not followed.
    return CombinePath(Folder.lexically_normal().string(), "Resources");
}

std::string FindCodeListValue(const std::string& ACodeListFile, const std::string& ACode)
{
    return FindCodeListValues(ACodeListFile, { ACode }).front();
}

std::vector<std::string> FindCodeListValues(
    const std::string& ACodeListFile, const std::vector<std::string>& ACodes)
{
    std::vector<std::string> Names(ACodes.size());
    // A blank code is looked up nowhere; the list is opened only for the others.
    std::vector<bool> Open(ACodes.size());
    std::size_t Left = 0;
    for (std::size_t I = 0; I < ACodes.size(); ++I)
        Left += (Open[I] = !IsBlank(ACodes[I])) ? 1 : 0;
    if (Left == 0 || IsBlank(ACodeListFile) || !FileExists(ACodeListFile))
        return Names;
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
    const TXmlNode List = FindNamedChild(Document.DocumentElement(), "SimpleCodeList");
    for (TXmlNode Row = FirstElementChild(List); Row && Left > 0; Row = NextElementSibling(Row)) {
        if (!IsElementNamedIgnoringCase(Row, "Row"))
            continue;
        std::string_view Code;
        std::string_view Name;
        // The last "code" and the last "wert" column of the row count.
        for (TXmlNode Value = FirstElementChild(Row); Value; Value = NextElementSibling(Value)) {
            if (!IsElementNamedIgnoringCase(Value, "Value"))
                continue;
            const TXmlNode SimpleValue = FindNamedChild(Value, "SimpleValue");
            if (!SimpleValue)
                continue;
            const std::string ColumnId = AttributeValue(Value, "ColumnRef").value_or("");
            if (SameText(ColumnId, "code"))
                Code = TrimView(ElementTextView(SimpleValue));
            else if (SameText(ColumnId, "wert"))
                Name = TrimView(ElementTextView(SimpleValue));
        }
        // The first matching row counts, even when its name is empty.
        for (std::size_t I = 0; I < ACodes.size(); ++I)
            if (Open[I] && SameText(Code, ACodes[I])) {
                Names[I] = std::string(Name);
                Open[I] = false;
                --Left;
            }
    }
    return Names;
}
