/*
 * Loads and saves TFormatterSettings: three list files beside the INI file, and INI keys in the
 * "import" and "export" sections. Loading passes each field's current value as the default, so an
 * absent key keeps it, and afterwards repairs an empty mask or language, an unsupported code page
 * and the designer launch flag. Saving writes the list files first, then the keys. A few keys are
 * written only when they differ from their defaults or already exist, so untouched files keep
 * their earlier form.
 */
#include "settings/FormatterSettings.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const Import = "import";
const char* const Export = "export";

} // namespace

bool DesignerInstalled(const std::string& location) {
    std::error_code ec;
    // The executable test uses access(), which checks the real user id.
    return !location.empty() && fs::is_regular_file(location, ec) && ::access(location.c_str(), X_OK) == 0;
}

TStrings DefaultQuestionNumberFormats() {
    return {"Question NO: &x", "Question &x",   "Question: &x", "Question &x:",
            "# Question &x",   R"(^\d{1,3}\.)", "Question &x."};
}

void TFormatterSettings::LoadFromFile(const fs::path& iniFile) {
    const fs::path folder = iniFile.parent_path();
    std::error_code ec;
    // When their files are missing, RunningTitles and ReplaceItems keep what they held, while the
    // question number formats fall back to the built-in list.
    if (fs::exists(folder / RunningTitlesFileName, ec))
        RunningTitles = LoadLinesFromFile(folder / RunningTitlesFileName);
    if (fs::exists(folder / ReplaceItemsFileName, ec))
        ReplaceItems = LoadLinesFromFile(folder / ReplaceItemsFileName);
    if (fs::exists(folder / QuestionNumbersFileName, ec))
        QuestionNumberFormats = LoadLinesFromFile(folder / QuestionNumbersFileName);
    else
        QuestionNumberFormats = DefaultQuestionNumberFormats();

    // Without an INI file, the list files are still loaded and every other field keeps its value.
    if (!fs::exists(iniFile, ec))
        return;
    TIniFile ini(iniFile);
    RemoveRunningTitles = ini.ReadBool(Import, "RemoveRunningTitles", RemoveRunningTitles);
    SmartLineBreakRemove = ini.ReadBool(Import, "SmartLineBreakRemove", SmartLineBreakRemove);
    RemovePageNumbers = ini.ReadBool(Import, "RemovePageNumbers", RemovePageNumbers);
    UseRegexToRemovePageNumbers =
        ini.ReadBool(Import, "UseRegexToRemovePageNumbers", UseRegexToRemovePageNumbers);
    PageNumberRegexMask = ini.ReadString(Import, "PageNumberRegexMask", PageNumberRegexMask);
    // An empty stored value, or an absent key while the field was still empty, as it is on a fresh
    // object, gives the built-in mask.
    if (PageNumberRegexMask.empty())
        PageNumberRegexMask = DefaultPageNumberRegexMask;
    SelectedQuestionNumberFormatIndex =
        ini.ReadInteger(Import, "SelectedQuestionNumberFormatIndex", SelectedQuestionNumberFormatIndex);
    DontRemoveRunningTitlesInDescription =
        ini.ReadBool(Import, "DontRemoveRunningTitlesInDescription", DontRemoveRunningTitlesInDescription);
    RemoveLeadingSpaces = ini.ReadBool(Import, "RemoveLeadingSpaces", RemoveLeadingSpaces);
    AutoSelectQNFormat = ini.ReadBool(Import, "AutoSelectQNFormat", AutoSelectQNFormat);
    AutoDetectStyle = ini.ReadBool(Import, "AutoDetectStyle", AutoDetectStyle);
    OcrPages = ini.ReadBool(Import, "OcrPages", OcrPages);
    // A value made only of blanks falls back to "eng".
    OcrLanguages = Trim(ini.ReadString(Import, "OcrLanguages", OcrLanguages));
    if (OcrLanguages.empty())
        OcrLanguages = DefaultOcrLanguages;
    CodePage = ini.ReadInteger(Import, "CodePage", CodePage);
    // 0 stays the automatic choice and is never checked.
    if (CodePage != 0 && !IsSupportedCodePage(CodePage))
        CodePage = 0; // a page the program cannot write: choose one from the source instead

    ExportDescription = ini.ReadBool(Export, "ExportDescription", ExportDescription);
    ExportIncompleteQuestions = ini.ReadBool(Export, "ExportIncompleteQuestions", ExportIncompleteQuestions);
    // Only the low 8 bits count: 258 reads as 2.
    ExportNumberingFormat = static_cast<std::uint8_t>(
        ini.ReadInteger(Export, "ExportNumberingFormat", ExportNumberingFormat) & 0xFF);
    DesignerExeLocation = ini.ReadString(Export, "DesignerExeLocation", DesignerExeLocation);
    // Without a stored choice the launch is on only when the designer is there. An earlier
    // version stored "on" with the Windows location on its own; that names nothing here and
    // would make every save try to start a program that does not exist.
    LaunchDesignerAfterSaving =
        ini.ReadBool(Export, "LaunchDesignerAfterSaving", DesignerInstalled(DesignerExeLocation));
    // For example, a stored "on" with the built-in Windows location, which is not a file here,
    // ends up off. A location the user chose keeps its stored flag even when the file is missing.
    if (DesignerExeLocation == DefaultDesignerExeLocation && !DesignerInstalled(DesignerExeLocation))
        LaunchDesignerAfterSaving = false;
    UseCustomAnswerChoiceRegExpr =
        ini.ReadBool(Export, "UseCustomAnswerChoiceRegExpr", UseCustomAnswerChoiceRegExpr);
    CustomAnswerChoiceRegExpr =
        ini.ReadString(Export, "CustomAnswerChoiceRegExpr", CustomAnswerChoiceRegExpr);
    UseCustomCorrectAnswerRegExpr =
        ini.ReadBool(Export, "UseCustomCorrectAnswerRegExpr", UseCustomCorrectAnswerRegExpr);
    CustomCorrectAnswerRegExpr =
        ini.ReadString(Export, "CustomCorrectAnswerRegExpr", CustomCorrectAnswerRegExpr);
}

void TFormatterSettings::SaveToFile(const fs::path& iniFile) {
    const fs::path folder = iniFile.parent_path();
    // If a list file fails to write, the exception leaves the INI untouched.
    SaveLinesToFile(folder / RunningTitlesFileName, RunningTitles);
    SaveLinesToFile(folder / ReplaceItemsFileName, ReplaceItems);
    SaveLinesToFile(folder / QuestionNumbersFileName, QuestionNumberFormats);

    // Keys of others (the language index, keys of later versions) stay as they are.
    TIniFile ini(iniFile);
    ini.WriteBool(Import, "RemoveRunningTitles", RemoveRunningTitles);
    ini.WriteBool(Import, "SmartLineBreakRemove", SmartLineBreakRemove);
    ini.WriteBool(Import, "RemovePageNumbers", RemovePageNumbers);
    ini.WriteBool(Import, "UseRegexToRemovePageNumbers", UseRegexToRemovePageNumbers);
    ini.WriteString(Import, "PageNumberRegexMask", PageNumberRegexMask);
    ini.WriteInteger(Import, "SelectedQuestionNumberFormatIndex", SelectedQuestionNumberFormatIndex);
    ini.WriteBool(Export, "ExportDescription", ExportDescription);
    ini.WriteBool(Export, "ExportIncompleteQuestions", ExportIncompleteQuestions);
    ini.WriteInteger(Export, "ExportNumberingFormat", ExportNumberingFormat);
    ini.WriteBool(Export, "LaunchDesignerAfterSaving", LaunchDesignerAfterSaving);
    ini.WriteString(Export, "DesignerExeLocation", DesignerExeLocation);
    ini.WriteBool(Import, "RemoveLeadingSpaces", RemoveLeadingSpaces);
    ini.WriteBool(Export, "UseCustomAnswerChoiceRegExpr", UseCustomAnswerChoiceRegExpr);
    ini.WriteString(Export, "CustomAnswerChoiceRegExpr", CustomAnswerChoiceRegExpr);
    ini.WriteBool(Export, "UseCustomCorrectAnswerRegExpr", UseCustomCorrectAnswerRegExpr);
    ini.WriteString(Export, "CustomCorrectAnswerRegExpr", CustomCorrectAnswerRegExpr);
    ini.WriteBool(Import, "DontRemoveRunningTitlesInDescription", DontRemoveRunningTitlesInDescription);
    ini.WriteBool(Import, "AutoSelectQNFormat", AutoSelectQNFormat);
    ini.WriteBool(Import, "AutoDetectStyle", AutoDetectStyle);
    // Written once changed (or once written), so that the orvane.ini of a user who never
    // touched them stays as earlier versions wrote it.
    if (!OcrPages || ini.ValueExists(Import, "OcrPages"))
        ini.WriteBool(Import, "OcrPages", OcrPages);
    // For example, "eng" with no key already present writes nothing.
    if (OcrLanguages != DefaultOcrLanguages || ini.ValueExists(Import, "OcrLanguages"))
        ini.WriteString(Import, "OcrLanguages", OcrLanguages);
    // The automatic choice needs no key; one that was written is kept up to date.
    if (CodePage != 0 || ini.ValueExists(Import, "CodePage"))
        ini.WriteInteger(Import, "CodePage", CodePage);
    // Writes the INI file only after all three list files have been written.
    ini.UpdateFile();
}

// Each getter joins ConfigFolder with a fixed name. LoadFromFile and SaveToFile find the list
// files beside the INI path they are given, so this path serves both.
fs::path TFormatterSettings::GetSettingsFileName() {
    return ConfigFolder() / SettingsFileName;
}
fs::path TFormatterSettings::GetRunningTitlesFileName() {
    return ConfigFolder() / RunningTitlesFileName;
}
fs::path TFormatterSettings::GetQuestionNumbersFileName() {
    return ConfigFolder() / QuestionNumbersFileName;
}
fs::path TFormatterSettings::GetReplaceItemsFileName() {
    return ConfigFolder() / ReplaceItemsFileName;
}
