#pragma once
// Files for tests: a fresh folder per test, and whole files read and written byte for byte.
// A file that cannot be read or written raises, so that a test never compares against the
// empty text of a file that is not there.
#include <filesystem>
#include <string>

// A fresh folder below the system's temporary folder, removed with everything in it afterwards.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};

// The whole content of file. Raises std::runtime_error when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// Replaces file's content with bytes. Raises std::runtime_error when it cannot be written.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
