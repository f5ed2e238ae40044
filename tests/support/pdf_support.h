// Helpers for the PDF tests: reading back what a PDF shows.
#pragma once

#include "support.h"

#include <string>
#include <vector>

// Runs a shell command; its standard output, and its exit status in AStatus.
std::string RunCommand(const std::string& ACommand, int& AStatus);

// Quotes a path for the shell.
std::string ShellQuote(const std::string& AText);

// Lines of the page's content stream, decoded from Windows-1252 (Latin-1 part) to UTF-8.
std::vector<std::string> ContentLines(const std::string& APdfBytes);

// The text a content line shows, unescaped; empty for a box.
std::string ShownText(const std::string& AContentLine);

// Checks the file with qpdf --check and compares the lines pdftotext reads with the texts
// of AContentLines, as far as pdftotext can show them.
void ExpectReadablePdf(const std::string& AFileName, const std::vector<std::string>& AContentLines);
// The same against the file's own content lines.
void ExpectReadablePdf(const std::string& AFileName);
