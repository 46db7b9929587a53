#pragma once
// Every import and export option of the program in one object, kept in orvane.ini and three
// list files beside it (the configuration folder, see platform/ProgramPaths.h).
#include "platform/Lines.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The built-in patterns, which the scan uses unless the settings name others. The custom
// patterns default to the same texts, so switching a "UseCustom..." flag on without editing its
// pattern changes nothing.
inline constexpr const char* DefaultPageNumberRegexMask = R"(^[ \t]*\-?[ \t]*\d{1,4}[ \t]*\-?[ \t]*$)";
inline constexpr const char* DefaultAnswerChoiceRegExpr = R"(^[\t ]*[A-Z]\.[\t ]*)";
inline constexpr const char* DefaultCorrectAnswerRegExpr = R"(^[ \t]*Answers?:)";
inline constexpr const char* DefaultOcrLanguages = "eng";
inline constexpr const char* DefaultDesignerExeLocation = R"(C:\Program Files\Mirobel Suite\designer.exe)";

inline constexpr const char* SettingsFileName = "orvane.ini";
inline constexpr const char* RunningTitlesFileName = "running.titles.txt";
inline constexpr const char* QuestionNumbersFileName = "question.numbers.txt";
inline constexpr const char* ReplaceItemsFileName = "replace.items.txt";

// Whether location names a program file this user may start.
bool DesignerInstalled(const std::string& location);

// The question number formats used when question.numbers.txt does not exist.
TStrings DefaultQuestionNumberFormats();

class TFormatterSettings {
public:
    TFormatterSettings() = default;

    bool RemovePageNumbers = true;
    bool UseRegexToRemovePageNumbers = false;
    std::string PageNumberRegexMask; // empty until an INI file is loaded
    bool SmartLineBreakRemove = true;
    bool RemoveRunningTitles = false;
    TStrings RunningTitles;
    std::uint8_t ExportNumberingFormat = 3; // 1 "1.", 2 "Q1.", 3 "Q1" on its own line, 4 "Q."
    bool ExportDescription = true;
    bool ExportIncompleteQuestions = true;
    // Off unless the designer is there to be started (see LoadFromFile).
    bool LaunchDesignerAfterSaving = false;
    std::string DesignerExeLocation = DefaultDesignerExeLocation;
    TStrings QuestionNumberFormats;
    bool RemoveLeadingSpaces = true;
    std::int32_t SelectedQuestionNumberFormatIndex = 0;
    bool AutoSelectQNFormat = true;
    bool UseCustomAnswerChoiceRegExpr = false;
    std::string CustomAnswerChoiceRegExpr = DefaultAnswerChoiceRegExpr;
    bool UseCustomCorrectAnswerRegExpr = false;
    std::string CustomCorrectAnswerRegExpr = DefaultCorrectAnswerRegExpr;
    bool DontRemoveRunningTitlesInDescription = true;
    // Learn the dump's own style (question numbers, choices, answers, page debris) before the
    // scan. Off gives the classic scan, byte for byte, which stored settings may rely on.
    bool AutoDetectStyle = true;
    // The code page of the exam's text: 0 chooses it from the source (Windows-1252 whenever it
    // holds the text, which keeps classic results byte for byte), or a Windows page number
    // (1250 to 1258, 874), or 65001 for UTF-8.
    std::int32_t CodePage = 0;
    TStrings ReplaceItems; // template, replacement, template, replacement, ...
    // Pages of a PDF without a text layer (scans) are read with OCR by our pdftohtml, in these
    // Tesseract languages ("eng", "eng+deu"). Off, pdftohtml runs as it always did.
    bool OcrPages = true;
    std::string OcrLanguages = DefaultOcrLanguages;

    // iniFile is the full path of orvane.ini; the list files are looked up beside it.
    // A missing file is not an error. Read errors raise EFileError.
    void LoadFromFile(const std::filesystem::path& iniFile);
    // Writes the three list files, then the INI keys. Every file is replaced atomically;
    // errors raise EFileError ("Cannot create file %s" / "Unable to write to %s").
    void SaveToFile(const std::filesystem::path& iniFile);

    // The default places, in the configuration folder.
    static std::filesystem::path GetSettingsFileName();
    static std::filesystem::path GetRunningTitlesFileName();
    static std::filesystem::path GetQuestionNumbersFileName();
    static std::filesystem::path GetReplaceItemsFileName();
};
