#pragma once
// A fresh temporary folder that the temp variable names for the length of a test, with the
// user's work folder orvane_temp-<uid> inside it, private as the program makes it.
#include "tests/support/FileSupport.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TWorkFolder {
public:
    TWorkFolder() {
        if (const char* old = std::getenv("temp"))
            FSaved = old;
        ::setenv("temp", FRoot.Path().c_str(), 1);
        ::mkdir(Work().c_str(), 0700);
    }
    ~TWorkFolder() {
        if (FSaved)
            ::setenv("temp", FSaved->c_str(), 1);
        else
            ::unsetenv("temp");
    }
    const std::filesystem::path& Root() const { return FRoot.Path(); }
    std::filesystem::path Work() const {
        return FRoot.Path() / ("orvane_temp-" + std::to_string(::geteuid()));
    }

private:
    TTempFolder FRoot;
    std::optional<std::string> FSaved;
};
