#include "platform/ProgramPaths.h"

#include "tests/support/FileSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class TEnvVar {
public:
    TEnvVar(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old, FHad = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TEnvVar() {
        if (FHad)
            ::setenv(FName, FOld.c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char* FName;
    std::string FOld;
    bool FHad = false;
};

} // namespace

TEST(ProgramPaths, ProgramFolderHoldsTheRunningExecutable) {
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "platform_tests"));
    // The build tree is writable, so the configuration stays beside the program.
    EXPECT_EQ(ConfigFolder(), ProgramFolder());
}

TEST(ProgramPaths, UnwritableProgramFolderUsesTheUserConfiguration) {
    TTempFolder dir;
    {
        TEnvVar xdg("XDG_CONFIG_HOME", dir.Path().c_str());
        EXPECT_EQ(ConfigFolderFor(dir / "missing"), dir / "orvane");
        EXPECT_EQ(ConfigFolderFor("/proc"), dir / "orvane"); // not writable even for root
        EXPECT_TRUE(std::filesystem::is_directory(dir / "orvane"));
        EXPECT_EQ(ConfigFolderFor(dir.Path()), dir.Path());
    }
    {
        TEnvVar xdg("XDG_CONFIG_HOME", "relative/path"); // not absolute: ignored
        TEnvVar home("HOME", dir.Path().c_str());
        EXPECT_EQ(ConfigFolderFor("/proc"), dir / ".config" / "orvane");
        EXPECT_TRUE(std::filesystem::is_directory(dir / ".config" / "orvane"));
    }
}
