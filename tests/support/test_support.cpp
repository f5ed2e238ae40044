/*
 * Provides a scratch folder that is deleted with its contents, whole-file reads, and paths into
 * the XJustiz data directory. Write creates any subfolders AName needs.
 */
#include "test_support.h"

#include <fstream>
#include <random>
#include <sstream>

TTempDir::TTempDir()
{
    std::random_device Random;
    FDir = std::filesystem::temp_directory_path() / ("zemro-test-" + std::to_string(Random()));
    std::filesystem::create_directories(FDir);
}

TTempDir::~TTempDir()
{
    std::error_code Ignored;
    // Errors are ignored through the error_code overload, so the destructor never throws.
    std::filesystem::remove_all(FDir, Ignored);
}

std::string TTempDir::Write(const std::string& AName, const std::string& AContent) const
{
    const std::string FileName = Path(AName);
    std::filesystem::create_directories(std::filesystem::path(FileName).parent_path());
    // The file is closed when this statement ends, before its path is returned.
    std::ofstream(FileName, std::ios::binary) << AContent;
    return FileName;
}

std::string ReadAll(const std::string& AFileName)
{
    std::ifstream In(AFileName, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

std::string XJustizPath(const std::string& ARelative)
{
    return (std::filesystem::path(ZEMRO_XJUSTIZ_DIR) / ARelative).string();
}
