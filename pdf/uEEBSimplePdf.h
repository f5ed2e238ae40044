// Internal to the PDF unit and its tests: a minimal one-page PDF 1.4 writer.
#pragma once

#include <string>
#include <vector>

// One A4 page with Helvetica (F1) and Helvetica-Bold (F2), text lines and stroked boxes.
// Nothing touches the disk before SaveToFile.
class TSimplePdf {
public:
    // Appends a text line in F1 with its baseline at (AX, AY), then lowers AY by ASize + 5.
    void AddLine(double& AY, double AX, const std::string& AText, int ASize);
    // As AddLine, in F2.
    void AddBoldLine(double& AY, double AX, const std::string& AText, int ASize);
    // Appends a stroked rectangle with lower-left corner (X, Y), width W and height H.
    void AddBox(double X, double Y, double W, double H);
    // The bytes of the whole file; the writer stays as it is.
    std::string FileBytes() const;
    // Writes FileBytes atomically, creating missing folders; throws EFileError.
    void SaveToFile(const std::string& AFileName);

private:
    void AddTextLine(const char* AFont, double& AY, double AX, const std::string& AText, int ASize);

    std::vector<std::string> FPagesContent;
};

// Fixed point with two decimals and a point, whatever the locale: 50 gives "50.00".
std::string PdfNum(double AValue);

// Doubles backslashes, then escapes "(" and ")"; nothing else changes.
std::string EscapePdfString(const std::string& AText);

// The body of a line's PDF literal string.
std::string PdfText(const std::string& AText);
