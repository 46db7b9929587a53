#pragma once
// A fresh temporary folder that the temp variable names for the length of a test, with the
// work folder orvane_temp inside it.
#include "tests/platform/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class TWorkFolder {
public:
    TWorkFolder() {
        if (const char* old = std::getenv("temp"))
            FSaved = old;
        ::setenv("temp", FRoot.Path().c_str(), 1);
        std::filesystem::create_directory(Work());
    }
    ~TWorkFolder() {
        if (FSaved)
            ::setenv("temp", FSaved->c_str(), 1);
        else
            ::unsetenv("temp");
    }
    const std::filesystem::path& Root() const { return FRoot.Path(); }
    std::filesystem::path Work() const { return FRoot.Path() / "orvane_temp"; }

private:
    TTempFolder FRoot;
    std::optional<std::string> FSaved;
};
