// Internal to the XML layer and its tests: a watch on markup that libxml2 would take minutes
// to parse.
#pragma once

#include "uEEBTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// libxml2's cost grows with the square of the attributes of one element (each is compared with
// those before it) and of the namespace declarations in scope (each element searches them),
// so a hostile file could hold the program for minutes. This watches the markup as it is read
// and refuses more than XJustiz messages ever carry.
class TMarkupGuard {
public:
    static constexpr std::size_t MaxAttributes = 100;
    static constexpr std::size_t MaxDeclarationsInScope = 100;

    void Check(std::string_view APiece)
    {
        std::size_t I = 0;
        while (I < APiece.size()) {
            // Most bytes are passed over in bulk; only the few that matter are looked at.
            switch (FState) {
            case TState::Text: I = JumpTo(APiece, I, '<', TState::Open); break;
            case TState::Quoted: I = JumpTo(APiece, I, FQuote, TState::StartTag); break;
            case TState::EndTag:
            case TState::Declaration: I = CloseAt(APiece, I); break;
            case TState::StartTag: I = StartTagStep(APiece, I); break;
            default: Step(APiece[I++]); break;
            }
        }
        // A start tag may go on in the next piece: note its last name and character.
        if (FState == TState::StartTag && !APiece.empty()) {
            const std::size_t NameEnd = SkipBlanksBack(APiece, APiece.size());
            if (NameEnd > 0) {
                FLastName = NameEndingAt(APiece, NameEnd);
                FNameOpen = NameEnd == APiece.size();
            } else
                FNameOpen = false;
            FLastChar = APiece.back();
        }
    }

private:
    enum class TState : std::uint8_t {
        Text,
        Open, // after "<"
        Bang, // after "<!", until the kind is known
        Comment,
        CData,
        Instruction,
        Declaration,
        StartTag,
        Quoted,
        EndTag,
    };

    // Moves past the next of AChars and enters ANext; the end of the piece when there is none.
    std::size_t JumpTo(std::string_view APiece, std::size_t AFrom, char AChar, TState ANext)
    {
        const std::size_t At = APiece.find(AChar, AFrom); // memchr
        if (At == std::string_view::npos)
            return APiece.size();
        FState = ANext;
        return At + 1;
    }

    // An end tag or declaration ends at ">"; an end tag closes its element's scope.
    std::size_t CloseAt(std::string_view APiece, std::size_t AFrom)
    {
        const bool EndTag = FState == TState::EndTag;
        const std::size_t Next = JumpTo(APiece, AFrom, '>', TState::Text);
        if (FState == TState::Text && EndTag && !FScopes.empty()) {
            FInScope -= FScopes.back();
            FScopes.pop_back();
        }
        return Next;
    }

    void Step(char C)
    {
        switch (FState) {
        case TState::Open:
            FEndMatch = 0;
            if (C == '/')
                FState = TState::EndTag;
            else if (C == '?')
                FState = TState::Instruction;
            else if (C == '!') {
                FBang.clear();
                FState = TState::Bang;
            } else {
                FAttributes = FDeclarations = 0;
                FLastName.clear();
                FNameOpen = false;
                FLastChar = C;
                FState = TState::StartTag;
            }
            break;
        case TState::Bang:
            FBang += C;
            if (FBang == "--")
                FState = TState::Comment;
            else if (FBang == "[CDATA[")
                FState = TState::CData;
            else if (!std::string_view("--").starts_with(FBang)
                && !std::string_view("[CDATA[").starts_with(FBang))
                FState = C == '>' ? TState::Text : TState::Declaration;
            break;
        case TState::Comment: EndAfter(C, '-', 2); break;
        case TState::CData: EndAfter(C, ']', 2); break;
        case TState::Instruction: EndAfter(C, '?', 1); break;
        default: break;
        }
    }

    // Leaves a comment, CDATA section or processing instruction at ACount times AMark and ">".
    void EndAfter(char C, char AMark, int ACount)
    {
        if (C == '>' && FEndMatch >= ACount)
            FState = TState::Text;
        else
            FEndMatch = C == AMark ? FEndMatch + 1 : 0;
    }

    std::size_t StartTagStep(std::string_view APiece, std::size_t AFrom)
    {
        std::size_t At = AFrom;
        while (At < APiece.size() && !IsTagMark(APiece[At]))
            ++At;
        if (At == APiece.size())
            return At;
        const char C = APiece[At];
        if (C == '"' || C == '\'') {
            FQuote = C;
            FState = TState::Quoted;
        } else if (C == '=') {
            if (++FAttributes > MaxAttributes)
                throw EXMLParseError("Die Datei kann nicht verarbeitet werden: Ein Element darin "
                                     "trägt mehr als 100 Attribute; XJustiz-Nachrichten haben "
                                     "nur wenige.");
            const std::size_t NameEnd = SkipBlanksBack(APiece, At);
            const std::string Name = NameEnd > 0 ? NameEndingAt(APiece, NameEnd) : FLastName;
            if (Name == "xmlns" || Name.starts_with("xmlns:"))
                ++FDeclarations;
        } else {
            if (FInScope + FDeclarations > MaxDeclarationsInScope)
                throw EXMLParseError("Die Datei kann nicht verarbeitet werden: Darin gelten mehr "
                                     "als 100 Namensraum-Deklarationen zugleich; "
                                     "XJustiz-Nachrichten haben nur wenige.");
            // An empty element ("/>") opens no scope for others.
            const bool Empty = (At > 0 ? APiece[At - 1] : FLastChar) == '/';
            if (!Empty) {
                FScopes.push_back(FDeclarations);
                FInScope += FDeclarations;
            }
            FState = TState::Text;
        }
        return At + 1;
    }

    // The characters that matter inside a start tag, looked up by byte.
    static bool IsTagMark(char C)
    {
        static constexpr auto Marks = [] {
            std::array<bool, 256> Table {};
            for (const unsigned char Mark : { '"', '\'', '=', '>' })
                Table[Mark] = true;
            return Table;
        }();
        return Marks[static_cast<unsigned char>(C)];
    }

    static bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

    // Where the blanks before AEnd begin.
    static std::size_t SkipBlanksBack(std::string_view APiece, std::size_t AEnd)
    {
        while (AEnd > 0 && IsBlank(APiece[AEnd - 1]))
            --AEnd;
        return AEnd;
    }

    // The first characters of the name that ends at AEnd; one that began in the last piece
    // goes on from there. Six are enough to tell "xmlns:".
    std::string NameEndingAt(std::string_view APiece, std::size_t AEnd) const
    {
        std::size_t Start = AEnd;
        while (Start > 0 && !IsBlank(APiece[Start - 1])
            && std::string_view("\"'=<>").find(APiece[Start - 1]) == std::string_view::npos)
            --Start;
        std::string Name = Start == 0 && FNameOpen ? FLastName : std::string();
        Name.append(APiece.substr(Start, std::min<std::size_t>(AEnd - Start, 6)));
        return Name.substr(0, 6);
    }

    TState FState = TState::Text;
    char FQuote = 0;
    int FEndMatch = 0; // how many of the closing marks have just been seen
    std::string FBang;
    std::string FLastName; // the start of the last name of a start tag that goes on in this piece
    bool FNameOpen = false; // the last piece ended inside that name
    char FLastChar = 0; // the last character of the last piece
    std::size_t FAttributes = 0; // of the current start tag
    std::size_t FDeclarations = 0; // namespace declarations of the current start tag
    std::vector<std::size_t> FScopes; // namespace declarations of each open element
    std::size_t FInScope = 0;
};
