/*
 * Each TTempFolder makes a new, uniquely named folder under the system temporary path with
 * mkdtemp. When the object is destroyed, the folder is removed with all its contents, and any
 * removal error is ignored.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
        // mkdtemp fills in the six X characters in place, so the string must be writable; on
        // failure the constructor throws before any folder exists.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};
