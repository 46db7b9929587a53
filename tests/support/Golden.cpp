/*
 * Compares output with an expected file, which the ORVANE_REFRESH_GOLDEN variable can rewrite
 * first.
 */
#include "tests/support/Golden.h"

#include "tests/support/FileSupport.h"

#include <cstdlib>

#include <gtest/gtest.h>

void ExpectGolden(const std::string& actual, const std::filesystem::path& expectedFile) {
    if (std::getenv("ORVANE_REFRESH_GOLDEN"))
        WriteFile(expectedFile, actual);
    // A missing file is reported as a test failure instead of letting ReadFile throw.
    if (!std::filesystem::exists(expectedFile)) {
        ADD_FAILURE() << "no expected file " << expectedFile.string()
                      << " (ORVANE_REFRESH_GOLDEN=1 writes it)";
        return;
    }
    EXPECT_EQ(actual, ReadFile(expectedFile)) << "expected file: " << expectedFile.string();
}
