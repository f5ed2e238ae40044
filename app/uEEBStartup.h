// How the program presents itself on a desktop: its name in title bars, Qt's own texts in
// German, and the font the window was laid out for.
#pragma once

// A sans serif with Helvetica's metrics; the fixed places of the window were drawn for those.
inline constexpr const char* WindowFontFamily = "Liberation Sans";

// Call once after the QApplication exists and before the first window is built. Whatever is
// missing on the machine (the font, Qt's German translation) is left at Qt's default.
void SetUpApplication();
