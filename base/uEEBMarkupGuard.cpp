#include "uEEBMarkupGuard.h"

#include "uEEBTypes.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr auto npos = std::string_view::npos;

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The characters that matter inside a start tag, looked up by byte.
bool IsTagMark(char C)
{
    static constexpr auto Marks = [] {
        std::array<bool, 256> Table {};
        for (const unsigned char Mark : { '"', '\'', '=', '>' })
            Table[Mark] = true;
        return Table;
    }();
    return Marks[static_cast<unsigned char>(C)];
}

// Whether the attribute whose "=" stands at AEquals declares a namespace: its name, blanks
// before the "=" passed over, is "xmlns" or begins with "xmlns:".
bool DeclaresNamespace(std::string_view AText, std::size_t AEquals)
{
    std::size_t End = AEquals;
    while (End > 0 && IsBlank(AText[End - 1]))
        --End;
    std::size_t Start = End;
    while (Start > 0 && !IsBlank(AText[Start - 1])
        && std::string_view("\"'=<>").find(AText[Start - 1]) == npos)
        --Start;
    const std::string_view Name = AText.substr(Start, End - Start);
    return Name == "xmlns" || Name.starts_with("xmlns:");
}

// The open elements and the namespace declarations each brought into scope.
struct TScopes {
    std::vector<std::size_t> Declarations;
    std::size_t InScope = 0;
};

// Counts the attributes and declarations of the start tag whose name goes on at AFrom; the
// position after its ">", npos when the text ends first.
std::size_t PassStartTag(std::string_view AText, std::size_t AFrom, TScopes& AScopes)
{
    std::size_t Attributes = 0;
    std::size_t Declarations = 0;
    for (std::size_t At = AFrom; At < AText.size(); ++At) {
        const char C = AText[At];
        if (!IsTagMark(C))
            continue;
        if (C == '"' || C == '\'') {
            At = AText.find(C, At + 1);
            if (At == npos)
                return npos;
        } else if (C == '=') {
            if (++Attributes > MaxMarkupAttributes)
                throw EXMLParseError("Die Datei kann nicht verarbeitet werden: Ein Element darin "
                                     "trägt mehr als 100 Attribute; XJustiz-Nachrichten haben "
                                     "nur wenige.");
            if (DeclaresNamespace(AText, At))
                ++Declarations;
        } else {
            if (AScopes.InScope + Declarations > MaxDeclarationsInScope)
                throw EXMLParseError("Die Datei kann nicht verarbeitet werden: Darin gelten mehr "
                                     "als 100 Namensraum-Deklarationen zugleich; "
                                     "XJustiz-Nachrichten haben nur wenige.");
            // An empty element ("/>") opens no scope for others.
            if (AText[At - 1] != '/') {
                AScopes.Declarations.push_back(Declarations);
                AScopes.InScope += Declarations;
            }
            return At + 1;
        }
    }
    return npos;
}

// The position after the first AEnd at or after AFrom, npos when there is none.
std::size_t After(std::string_view AText, std::size_t AFrom, std::string_view AEnd)
{
    const std::size_t At = AText.find(AEnd, AFrom);
    return At == npos ? npos : At + AEnd.size();
}

} // namespace

void CheckMarkup(std::string_view AText)
{
    TScopes Scopes;
    // Most bytes are passed over in bulk; only the few that matter are looked at.
    for (std::size_t At = 0; (At = AText.find('<', At)) != npos && At + 1 < AText.size();) {
        const std::string_view Tag = AText.substr(At + 1);
        if (Tag.starts_with('/')) {
            // An end tag closes its element's scope.
            At = After(AText, At + 2, ">");
            if (At != npos && !Scopes.Declarations.empty()) {
                Scopes.InScope -= Scopes.Declarations.back();
                Scopes.Declarations.pop_back();
            }
        } else if (Tag.starts_with('?'))
            At = After(AText, At + 2, "?>");
        else if (Tag.starts_with("!--"))
            At = After(AText, At + 4, "-->");
        else if (Tag.starts_with("![CDATA["))
            At = After(AText, At + 9, "]]>");
        else if (Tag.starts_with('!'))
            At = After(AText, At + 2, ">");
        else // the first character after "<" belongs to the name, whatever it is
            At = PassStartTag(AText, At + 2, Scopes);
    }
}
