#pragma once
// The program's text conventions: Windows-1252 strings, lines read at CR LF, CR or LF and
// written with CR LF, trimming of the characters 0 to 32.
#include "platform/FileAccess.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using TStrings = std::vector<std::string>;

// Every line followed by CR LF.
std::string LinesText(const TStrings& lines);
// Splits at CR LF, CR or LF. A final line end adds no empty line; "" gives no lines.
TStrings SplitLines(std::string_view text);

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
bool IsBlank(std::string_view s); // empty or only characters 0 to 32

// A list file: the text up to the first NUL, split into lines. Raises EFileError when the
// file exists but cannot be read or is not a regular file.
TStrings LoadLinesFromFile(const std::filesystem::path& file);
// Writes every line with CR LF to a temporary file beside the target and renames it over
// the target, so a failure leaves the old file as it was. Stale temporary files of the program's
// own in that folder are removed first. Raises EFileError ("Cannot create file %s: <reason>" /
// "Unable to write to %s: <reason>"), also for a target that ReplaceTarget refuses.
void SaveLinesToFile(const std::filesystem::path& file, const TStrings& lines);
// The same for a whole text written as it is.
void SaveTextToFile(const std::filesystem::path& file, std::string_view text);
