#pragma once
// Whole conversions compared byte for byte with an expected file under tests/fixtures. After an
// intended change, running the test program with ORVANE_REFRESH_GOLDEN=1 in the environment
// writes what came out as the expected file; read the diff before committing it.
#include <filesystem>
#include <string>

// Expects actual to be the content of expectedFile (a failure of the running test otherwise);
// with ORVANE_REFRESH_GOLDEN set it writes actual there first.
void ExpectGolden(const std::string& actual, const std::filesystem::path& expectedFile);
