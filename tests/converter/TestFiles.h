#pragma once
// Helpers of the converter tests: a JPEG decoder, a look at a JPEG file's markers and a runner
// for the built programs. Folders and whole files come from tests/support.
#include "tests/support/FileSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TDecodedJPEG {
    int Width = 0;
    int Height = 0;
    int Components = 0;            // in the file
    bool YCbCr = false;            // the file's colour space
    std::vector<std::uint8_t> RGB; // decoded to red, green, blue
};
TDecodedJPEG DecodeJPEG(const std::filesystem::path& file);

// One marker segment before the scan: the marker byte and its data (without the length).
struct TSegment {
    int Marker;
    std::string Data;
};
// The segments from SOI up to and including SOS.
std::vector<TSegment> ReadSegments(const std::string& jpeg);

struct TRunResult {
    int ExitCode = -1;
    std::string Output; // standard output
};
// Runs program (a path) with args and waits for it.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args);
std::string BraskoPath();
// The full path of a tool on PATH, "" when there is none.
std::string FindOnPath(const std::string& tool);
