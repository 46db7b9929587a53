/*
 * Tests TFormatterSettings against files in a temporary folder. LoadFromFile reads the INI and
 * three list files that lie beside it, and SaveToFile writes them all back with CR LF line ends.
 * The folder of the Ini path therefore also decides where the lists go. The tests check defaults
 * when the files are missing and lenient reading of odd values. They also check that keys the
 * settings do not know are kept, that a failed save stops at the file that failed, and that some
 * keys are written only once they differ from their defaults or were read.
 */
#include "settings/FormatterSettings.h"

#include "platform/ProgramPaths.h"
#include "tests/support/FileSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

class FormatterSettingsTest : public testing::Test {
protected:
    TTempFolder Dir;
    std::filesystem::path Ini = Dir / "orvane.ini";

    // Reads the INI and the three lists together, so that a test can compare the whole saved state
    // after two saves.
    std::vector<std::string> AllFiles() const {
        return {ReadFile(Ini), ReadFile(Dir / "running.titles.txt"), ReadFile(Dir / "question.numbers.txt"),
                ReadFile(Dir / "replace.items.txt")};
    }
};

// CodePage: read when it names a page the program writes, written when it is not automatic or
// was written before; with the automatic choice and no key the file stays as it was.
TEST_F(FormatterSettingsTest, CodePageKey) {
    // Values that name no page the program writes, such as 437 or a non-number, read as 0, the
    // same as the automatic choice.
    const std::pair<std::string, int> reads[] = {{"1251", 1251}, {"65001", 65001}, {"0", 0}, {"437", 0}, {"x", 0}};
    for (const auto& [value, page] : reads) {
        WriteFile(Ini, "[import]\r\nCodePage=" + value + "\r\n");
        TFormatterSettings s;
        s.LoadFromFile(Ini);
        EXPECT_EQ(s.CodePage, page) << value;
    }
    // Without an INI the default 0 is saved with no key; after 1253 has been written once, going
    // back to 0 writes CodePage=0.
    std::filesystem::remove(Ini);
    TFormatterSettings s;
    s.LoadFromFile(Ini);
    s.SaveToFile(Ini);
    EXPECT_EQ(ReadFile(Ini).find("CodePage"), std::string::npos);
    s.CodePage = 1253;
    s.SaveToFile(Ini);
    EXPECT_NE(ReadFile(Ini).find("CodePage=1253\r\n"), std::string::npos);
    s.CodePage = 0;
    s.SaveToFile(Ini);
    EXPECT_NE(ReadFile(Ini).find("CodePage=0\r\n"), std::string::npos);
}

} // namespace

// No INI and no list files: every field keeps its default, and the first save writes all three
// lists, empty ones too.
TEST_F(FormatterSettingsTest, FirstStartWithoutFiles) {
    TFormatterSettings s;
    s.LoadFromFile(Ini);
    EXPECT_TRUE(s.RemovePageNumbers);
    EXPECT_FALSE(s.UseRegexToRemovePageNumbers);
    EXPECT_EQ(s.PageNumberRegexMask, "");
    EXPECT_TRUE(s.SmartLineBreakRemove);
    EXPECT_FALSE(s.RemoveRunningTitles);
    EXPECT_TRUE(s.RunningTitles.empty());
    EXPECT_EQ(s.ExportNumberingFormat, 3);
    EXPECT_TRUE(s.ExportDescription);
    EXPECT_TRUE(s.ExportIncompleteQuestions);
    EXPECT_FALSE(s.LaunchDesignerAfterSaving) << "no designer at the Windows location";
    EXPECT_EQ(s.DesignerExeLocation, "C:\\Program Files\\Mirobel Suite\\designer.exe");
    EXPECT_EQ(s.QuestionNumberFormats,
              (TStrings{"Question NO: &x", "Question &x", "Question: &x", "Question &x:", "# Question &x",
                        "^\\d{1,3}\\.", "Question &x."}));
    EXPECT_TRUE(s.RemoveLeadingSpaces);
    EXPECT_EQ(s.SelectedQuestionNumberFormatIndex, 0);
    EXPECT_TRUE(s.AutoSelectQNFormat);
    EXPECT_TRUE(s.AutoDetectStyle);
    EXPECT_FALSE(s.UseCustomAnswerChoiceRegExpr);
    EXPECT_EQ(s.CustomAnswerChoiceRegExpr, "^[\\t ]*[A-Z]\\.[\\t ]*");
    EXPECT_FALSE(s.UseCustomCorrectAnswerRegExpr);
    EXPECT_EQ(s.CustomCorrectAnswerRegExpr, "^[ \\t]*Answers?:");
    EXPECT_TRUE(s.DontRemoveRunningTitlesInDescription);
    EXPECT_TRUE(s.ReplaceItems.empty());

    s.SaveToFile(Ini);
    EXPECT_EQ(ReadFile(Dir / "running.titles.txt"), "");
    EXPECT_EQ(ReadFile(Dir / "replace.items.txt"), "");
    EXPECT_EQ(ReadFile(Dir / "question.numbers.txt"), "Question NO: &x\r\nQuestion &x\r\nQuestion: &x\r\n"
                                                      "Question &x:\r\n# Question &x\r\n^\\d{1,3}\\.\r\n"
                                                      "Question &x.\r\n");
    // The keys in their order, booleans as 1 and 0, the empty mask written too.
    EXPECT_EQ(ReadFile(Ini), "[import]\r\n"
                             "RemoveRunningTitles=0\r\n"
                             "SmartLineBreakRemove=1\r\n"
                             "RemovePageNumbers=1\r\n"
                             "UseRegexToRemovePageNumbers=0\r\n"
                             "PageNumberRegexMask=\r\n"
                             "SelectedQuestionNumberFormatIndex=0\r\n"
                             "RemoveLeadingSpaces=1\r\n"
                             "DontRemoveRunningTitlesInDescription=1\r\n"
                             "AutoSelectQNFormat=1\r\n"
                             "AutoDetectStyle=1\r\n"
                             "[export]\r\n"
                             "ExportDescription=1\r\n"
                             "ExportIncompleteQuestions=1\r\n"
                             "ExportNumberingFormat=3\r\n"
                             "LaunchDesignerAfterSaving=0\r\n"
                             "DesignerExeLocation=C:\\Program Files\\Mirobel Suite\\designer.exe\r\n"
                             "UseCustomAnswerChoiceRegExpr=0\r\n"
                             "CustomAnswerChoiceRegExpr=^[\\t ]*[A-Z]\\.[\\t ]*\r\n"
                             "UseCustomCorrectAnswerRegExpr=0\r\n"
                             "CustomCorrectAnswerRegExpr=^[ \\t]*Answers?:\r\n");

    // At the next start the empty mask reads as the built-in page-number pattern.
    TFormatterSettings next;
    next.LoadFromFile(Ini);
    EXPECT_EQ(next.PageNumberRegexMask, "^[ \\t]*\\-?[ \\t]*\\d{1,4}[ \\t]*\\-?[ \\t]*$");
}

// This INI uses bare LF line ends, which must load as well; numbers may be written as hex with
// either x or X, so 0x0 reads as false and 0X1 as true.
TEST_F(FormatterSettingsTest, IniWithSomeKeysAndOddValues) {
    WriteFile(Ini, "[import]\nRemovePageNumbers=yes\nSmartLineBreakRemove=0x0\nRemoveRunningTitles=0X1\n"
                   "SelectedQuestionNumberFormatIndex=-1\nPageNumberRegexMask=^p\\d+$\nAutoDetectStyle=0\n"
                   "[export]\nExportNumberingFormat=258\nDesignerExeLocation=/usr/bin/designer\n");
    TFormatterSettings s;
    s.LoadFromFile(Ini);
    EXPECT_TRUE(s.RemovePageNumbers); // not a number: the default stays
    EXPECT_FALSE(s.SmartLineBreakRemove);
    EXPECT_TRUE(s.RemoveRunningTitles);
    EXPECT_EQ(s.SelectedQuestionNumberFormatIndex, -1); // not validated here
    EXPECT_EQ(s.PageNumberRegexMask, "^p\\d+$");
    EXPECT_FALSE(s.AutoDetectStyle);
    EXPECT_EQ(s.ExportNumberingFormat, 2); // the low 8 bits of 258
    EXPECT_EQ(s.DesignerExeLocation, "/usr/bin/designer");
    // Missing keys keep their defaults.
    EXPECT_FALSE(s.UseRegexToRemovePageNumbers);
    EXPECT_TRUE(s.ExportDescription);
    EXPECT_TRUE(s.AutoSelectQNFormat);
    EXPECT_EQ(s.CustomCorrectAnswerRegExpr, "^[ \\t]*Answers?:");
}

// List lines end at CR LF, a lone CR or a lone LF alike. A final line end adds no item, while an
// empty line in the middle and spaces inside an item are kept. On save every item, the last one
// too, ends with CR LF.
TEST_F(FormatterSettingsTest, ListFiles) {
    WriteFile(Dir / "running.titles.txt", "Title one\n  indented  \n\nlast");
    WriteFile(Dir / "replace.items.txt", "a\r\nb\rc\nd\n");
    WriteFile(Dir / "question.numbers.txt", "");
    TFormatterSettings s;
    s.LoadFromFile(Ini); // no INI file: the lists are read all the same
    EXPECT_EQ(s.RunningTitles, (TStrings{"Title one", "  indented  ", "", "last"}));
    EXPECT_EQ(s.ReplaceItems, (TStrings{"a", "b", "c", "d"}));
    EXPECT_TRUE(s.QuestionNumberFormats.empty()); // an empty file is an empty list, not the defaults
    EXPECT_EQ(s.PageNumberRegexMask, "");

    s.SaveToFile(Ini);
    EXPECT_EQ(ReadFile(Dir / "running.titles.txt"), "Title one\r\n  indented  \r\n\r\nlast\r\n");
    EXPECT_EQ(ReadFile(Dir / "replace.items.txt"), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(ReadFile(Dir / "question.numbers.txt"), "");
}

// A second load and save must reproduce every file byte for byte. The unknown [language] section
// and FutureKey stay at the front in their place, and RemovePageNumbers keeps its position ahead
// of the keys that are added.
TEST_F(FormatterSettingsTest, SavingTwiceGivesIdenticalFilesAndKeepsOtherKeys) {
    WriteFile(
        Ini, "[language]\r\nCurrentLanguageIndex=1\r\n[import]\r\nFutureKey=kept\r\nRemovePageNumbers=0\r\n");
    TFormatterSettings s;
    s.LoadFromFile(Ini);
    s.RunningTitles = {"Exam Guide"};
    s.ReplaceItems = {"(\\d+)\\)", "$1."};
    s.SaveToFile(Ini);
    auto first = AllFiles();
    TFormatterSettings again;
    again.LoadFromFile(Ini);
    again.SaveToFile(Ini);
    EXPECT_EQ(AllFiles(), first);
    EXPECT_EQ(again.RunningTitles, s.RunningTitles);
    EXPECT_EQ(again.ReplaceItems, s.ReplaceItems);
    EXPECT_FALSE(again.RemovePageNumbers);
    const std::string ini = ReadFile(Ini);
    EXPECT_EQ(
        ini.rfind(
            "[language]\r\nCurrentLanguageIndex=1\r\n[import]\r\nFutureKey=kept\r\nRemovePageNumbers=0\r\n",
            0),
        0u)
        << ini;
}

// With a missing folder the save fails on the first file it writes, the running-titles list; the
// message names that path and the system's error text.
TEST_F(FormatterSettingsTest, FailedSaveReportsThePathAndKeepsTheOldIni) {
    TFormatterSettings s;
    auto missing = Dir / "missing" / "orvane.ini";
    try {
        s.SaveToFile(missing);
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " +
                                             (Dir / "missing" / "running.titles.txt").string() +
                                             ": No such file or directory");
    }

    // A folder in the place of the second list file: the save stops there.
    WriteFile(Ini, "[import]\r\nRemovePageNumbers=0\r\n");
    // The running titles are written, then replace.items.txt fails, and the save stops there. The
    // INI keeps its old text and question.numbers.txt never appears, which leaves three entries in
    // Dir: the INI, the titles list and this folder.
    std::filesystem::create_directory(Dir / "replace.items.txt");
    s.RunningTitles = {"new"};
    try {
        s.SaveToFile(Ini);
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (Dir / "replace.items.txt").string() + ": Is a directory");
    }
    EXPECT_EQ(ReadFile(Dir / "running.titles.txt"), "new\r\n");
    EXPECT_EQ(ReadFile(Ini), "[import]\r\nRemovePageNumbers=0\r\n");
    EXPECT_FALSE(std::filesystem::exists(Dir / "question.numbers.txt"));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 3);
}

// Each static file name lies in ConfigFolder(), the folder that the platform code chooses.
TEST_F(FormatterSettingsTest, DefaultFilesLieInTheConfigurationFolder) {
    EXPECT_EQ(TFormatterSettings::GetSettingsFileName(), ConfigFolder() / "orvane.ini");
    EXPECT_EQ(TFormatterSettings::GetRunningTitlesFileName(), ConfigFolder() / "running.titles.txt");
    EXPECT_EQ(TFormatterSettings::GetQuestionNumbersFileName(), ConfigFolder() / "question.numbers.txt");
    EXPECT_EQ(TFormatterSettings::GetReplaceItemsFileName(), ConfigFolder() / "replace.items.txt");
}

// The designer is started after a save only when it is there: without a stored choice the
// launch follows the designer's presence, and the Windows default an earlier version stored
// with "on" names nothing to start.
TEST_F(FormatterSettingsTest, TheDesignerLaunchIsOnOnlyWithADesigner) {
    namespace fs = std::filesystem;
    // designer gets owner read, write and run rights; designer.txt gets no permission change, so
    // it stands for a file that cannot run.
    const fs::path designer = Ini.parent_path() / "designer";
    WriteFile(designer, "#!/bin/sh\n");
    fs::permissions(designer, fs::perms::owner_all);
    const fs::path notRunnable = Ini.parent_path() / "designer.txt";
    WriteFile(notRunnable, "text");
    struct {
        const char* Name;
        std::string Export; // the [export] keys
        bool Launch;
    } cases[] = {
        {"no key, designer there", "DesignerExeLocation=" + designer.string() + "\n", true},
        {"no key, the Windows default", "", false},
        {"no key, a file that cannot run", "DesignerExeLocation=" + notRunnable.string() + "\n", false},
        {"on, with the Windows default stored",
         "LaunchDesignerAfterSaving=1\nDesignerExeLocation=C:\\Program "
         "Files\\Mirobel Suite\\designer.exe\n",
         false},
        {"on, designer there", "LaunchDesignerAfterSaving=1\nDesignerExeLocation=" + designer.string() + "\n",
         true},
        {"off, designer there",
         "LaunchDesignerAfterSaving=0\nDesignerExeLocation=" + designer.string() + "\n", false},
    };
    // Each row rewrites the INI with only an [export] section, so every other setting is at its
    // default.
    for (const auto& c : cases) {
        WriteFile(Ini, "[export]\n" + c.Export);
        TFormatterSettings s;
        s.LoadFromFile(Ini);
        EXPECT_EQ(s.LaunchDesignerAfterSaving, c.Launch) << c.Name;
    }
}

// The OCR keys: read from [import], an empty language list read as the default; written once
// they differ from their defaults or were in the file, so that a file that never had them
// stays as it was.
TEST_F(FormatterSettingsTest, OcrKeysAreKeptOnceChanged) {
    // Leading and trailing spaces of the language list are trimmed on load, and an empty list
    // loads and saves as "eng"; Written holds the OCR lines in the order OcrPages, OcrLanguages.
    struct TCase {
        const char* Name;
        std::string Ini;
        bool OcrPages;
        std::string Languages;
        std::string Written; // the [import] lines of OCR after a save
    } cases[] = {
        {"none", "[import]\r\nAutoDetectStyle=1\r\n", true, "eng", ""},
        {"off", "[import]\r\nOcrPages=0\r\n", false, "eng", "OcrPages=0\r\n"},
        {"two languages", "[import]\r\nOcrLanguages= eng+deu \r\n", true, "eng+deu", "OcrLanguages=eng+deu\r\n"},
        {"empty list", "[import]\r\nOcrLanguages=\r\n", true, "eng", "OcrLanguages=eng\r\n"},
        {"defaults written before", "[import]\r\nOcrPages=1\r\nOcrLanguages=eng\r\n", true, "eng",
         "OcrPages=1\r\nOcrLanguages=eng\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Ini, c.Ini);
        TFormatterSettings s;
        s.LoadFromFile(Ini);
        EXPECT_EQ(s.OcrPages, c.OcrPages);
        EXPECT_EQ(s.OcrLanguages, c.Languages);
        s.SaveToFile(Ini);
        const std::string ini = ReadFile(Ini);
        std::string written;
        // The search starts at the CR LF before each key, so a key cannot match inside another
        // line; the length end − at is the line's own length plus 2, so each line picked keeps its
        // CR LF.
        for (const char* key : {"OcrPages=", "OcrLanguages="})
            if (const auto at = ini.find(std::string("\r\n") + key); at != std::string::npos)
                written += ini.substr(at + 2, ini.find("\r\n", at + 2) - at);
        EXPECT_EQ(written, c.Written) << ini;
    }
}
