// Helpers shared by the core test suites: a temporary folder and whole-file reads.
#pragma once

#include <filesystem>
#include <string>

// A fresh folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string Path(const std::string& AName) const { return (FDir / AName).string(); }
    // Writes AContent to AName inside the folder (folders created) and returns its path.
    std::string Write(const std::string& AName, const std::string& AContent) const;

private:
    std::filesystem::path FDir;
};

std::string ReadAll(const std::string& AFileName);

// Path inside the public XJustiz data kept with the tests.
std::string XJustizPath(const std::string& ARelative);
