// Helpers shared by the fuzz targets.
#pragma once

#include "uEEBText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// A file of this process that each input overwrites; the reader and the code list take paths.
inline std::string WriteInputFile(const std::uint8_t* AData, std::size_t ASize, const char* AName)
{
    const std::string Path = "/tmp/zemro-fuzz-" + std::to_string(::getpid()) + "-" + AName;
    std::ofstream(Path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ASize));
    return Path;
}

// Text as the reader hands it over: valid UTF-8 without NUL; other bytes become "?".
inline std::string ValidText(std::string AText)
{
    for (std::size_t Bad; (Bad = FindInvalidUtf8(AText)) != std::string::npos;)
        AText[Bad] = '?';
    return AText;
}

// Stops the run with a message: libFuzzer reports the input that led here.
[[noreturn]] inline void PropertyBroken(const std::string& AWhat)
{
    std::fprintf(stderr, "property broken: %s\n", AWhat.c_str());
    std::abort();
}
