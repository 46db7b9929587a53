#pragma once
// The program's text conventions: Windows-1252 strings, lines read at CR LF, CR or LF and
// written with CR LF, trimming of the characters 0 to 32.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TStrings = std::vector<std::string>;

class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every line followed by CR LF.
std::string LinesText(const TStrings& lines);
// Splits at CR LF, CR or LF. A final line end adds no empty line; "" gives no lines.
TStrings SplitLines(std::string_view text);

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
bool IsBlank(std::string_view s); // empty or only characters 0 to 32

// A list file: the text up to the first NUL, split into lines. Raises EFileError when the
// file exists but cannot be read.
TStrings LoadLinesFromFile(const std::filesystem::path& file);
// Writes every line with CR LF to a temporary file beside the target and renames it over
// the target, so a failure leaves the old file as it was. Raises EFileError
// ("Cannot create file %s" / "Unable to write to %s").
void SaveLinesToFile(const std::filesystem::path& file, const TStrings& lines);
// The same for a whole text written as it is.
void SaveTextToFile(const std::filesystem::path& file, std::string_view text);
