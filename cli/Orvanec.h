#pragma once
// orvanec, the console front end of the import, scan and export:
//   orvanec [--ini FILE] [--numbering N] [--ocr on|off] [--ocr-languages L] SOURCE TARGET
// It drives the same workers as the desktop program and waits for their completion
// messages, so a conversion here is a conversion there.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Exit codes.
constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Bad usage: the message is shown above the usage text.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOrvanecOptions {
    std::optional<std::filesystem::path> IniFile; // the configuration folder's orvane.ini when none
    std::optional<int> Numbering;                 // overrides ExportNumberingFormat
    std::optional<bool> OcrPages;                 // overrides OcrPages
    std::optional<std::string> OcrLanguages;      // overrides OcrLanguages
    std::optional<int> CodePage;                  // overrides CodePage of [import]
    std::filesystem::path Source;
    std::filesystem::path Target;
    bool Help = false;
};

extern const char* const OrvanecUsage;

// args without the program name. Raises EUsageError.
TOrvanecOptions ParseOrvanecArguments(const std::vector<std::string>& args);

// The whole run: parses args, converts, and prints the result line or the error. Returns the
// exit code. With leaveToExit the exam and its tree are not freed: only for a caller that
// ends the process right after.
int RunOrvanec(const std::vector<std::string>& args, bool leaveToExit = false);
