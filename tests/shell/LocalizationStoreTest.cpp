/*
 * Tests the localization store, which reads key=value texts from named resources into one table
 * per language entry. It picks the table named by the settings file and applies texts to forms and
 * their components by name. TTestStore supplies entries and resource texts in memory, so parsing,
 * merging and the language choice can be checked. The later tests read the shipped text compiled
 * into the program and the program's own store. The fake form and components record what
 * LocalizeForm and LocalizeComponent set, starting from "unchanged" markers so that untouched
 * members show.
 */
#include "shell/FormatterLocalizationStore.h"
#include "shell/Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A store whose language entries and resources the test gives.
class TTestStore : public TLocalizationStore {
public:
    // Calling LoadTables here, once the members are built, means its virtual calls reach the
    // overrides below; from a base constructor they would not.
    TTestStore(TStrings entries, std::map<std::string, std::string> resources, const fs::path& ini = {})
        : FEntries(std::move(entries)), FResources(std::move(resources)) {
        LoadTables(ini);
    }

protected:
    // Appends instead of assigning, so any names already in the list are kept.
    void GetResourceNames(TStrings& names) const override {
        names.insert(names.end(), FEntries.begin(), FEntries.end());
    }
    // A name without a resource throws EResNotFound, and the store lets that exception leave its
    // constructor.
    std::string ReadTextResource(const std::string& name) const override {
        auto it = FResources.find(name);
        if (it == FResources.end())
            throw EResNotFound("Resource " + name + " not found");
        return it->second;
    }

private:
    TStrings FEntries;
    std::map<std::string, std::string> FResources;
};

class LocalizationStoreTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named by process id and test name, so that concurrent runs
    // and separate tests don't share files. remove_all runs first to drop anything an earlier
    // aborted run left behind.
    void SetUp() override {
        FDir = fs::temp_directory_path() /
               ("orvane_localization_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }

    fs::path WriteIni(const std::string& text) {
        const fs::path file = FDir / "orvane.ini";
        // Binary mode writes the CR LF pairs exactly as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    fs::path FDir;
};

TEST_F(LocalizationStoreTest, LinesOfTheText) {
    const std::string text = "  # comment=with equals\r\n"
                             "\t\x01#control=characters before the hash\r\n"
                             "key = value\r\n"
                             "expr=a=b=c\r\n"
                             "empty=\r\n"
                             "x#=not a comment\r\n"
                             "no equals sign\r\n"
                             "\r\n"
                             "=value without a key\r\n"
                             "dup=first\r\n"
                             "dup=second\r\n"
                             "lf=1\nlonecr=2\rlast=3";
    TTestStore store({"MAIN"}, {{"MAIN", text}});
    // A line whose first character after spaces and control characters is '#' is a comment, even
    // when it holds '='. Any other line splits at its first '=' with nothing trimmed, so "key =
    // value" gives key "key " and value " value". Lines without '=' are ignored, and a later
    // duplicate replaces the earlier one. LF, a lone CR and the end of the text each end a line.
    struct Case {
        const char* key;
        bool present;
        const char* value;
    } cases[] = {
        {"  # comment", false, ""},    {"\t\x01#control", false, ""},
        {"key ", true, " value"},      {"key", false, ""},
        {"expr", true, "a=b=c"},       {"empty", true, ""},
        {"x#", true, "not a comment"}, {"no equals sign", false, ""},
        {"dup", true, "second"},       {"lf", true, "1"},
        {"lonecr", true, "2"},         {"last", true, "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.HasText(c.key), c.present) << c.key;
        if (c.present) {
            EXPECT_EQ(store.GetText(c.key), c.value) << c.key;
        }
    }
}

TEST_F(LocalizationStoreTest, GetTextReplacesCrlfMarks) {
    TTestStore store({"MAIN"}, {{"MAIN", "two=first lineCRLFsecond line\n"
                                         "edges=CRLFCRLFmiddleCRLF\n"
                                         "lower=crlf stays\n"}});
    // Only the upper-case mark CRLF becomes a CR LF pair, anywhere in the value, including at its
    // ends and when repeated.
    EXPECT_EQ(store.GetText("two"), "first line\r\nsecond line");
    EXPECT_EQ(store.GetText("edges"), "\r\n\r\nmiddle\r\n");
    EXPECT_EQ(store.GetText("lower"), "crlf stays");
    // An unknown key comes back as itself, with its CRLF mark left alone. The empty key gives the
    // empty text and is never present.
    EXPECT_EQ(store.GetText("unknown CRLF key"), "unknown CRLF key");
    EXPECT_EQ(store.GetText(""), "");
    EXPECT_FALSE(store.HasText(""));
}

TEST_F(LocalizationStoreTest, ResourcesOfOneEntryMakeOneTable) {
    // The first text has no final line end: its last line must not run into the next text.
    TTestStore store({"A;B", "B;;A;"}, {{"A", "shared=from A\nonlyA=a"}, {"B", "shared=from B\nonlyB=b\n"}});
    ASSERT_EQ(store.TableCount(), 2);
    EXPECT_EQ(store.LanguageIndex(), 0);
    EXPECT_EQ(store.GetText("shared"), "from B");
    EXPECT_EQ(store.GetText("onlyA"), "a");
    EXPECT_EQ(store.GetText("onlyB"), "b");

    TTestStore second({"A;B", "B;;A;"}, {{"A", "shared=from A\nonlyA=a"}, {"B", "shared=from B\n"}},
                      WriteIni("[language]\r\nCurrentLanguageIndex=1\r\n"));
    EXPECT_EQ(second.LanguageIndex(), 1);
    EXPECT_EQ(second.GetText("shared"), "from A");

    // A name in an entry without a resource stops construction with EResNotFound.
    EXPECT_THROW(TTestStore({"A;MISSING"}, {{"A", "a=1"}}), EResNotFound);
}

TEST_F(LocalizationStoreTest, LanguageIndexFromTheIniFile) {
    // The index is read from CurrentLanguageIndex in section [language], with both names matched
    // regardless of case, and "0x1" reads as 1. A value that is negative, not below the table
    // count or not a number falls back to 0, as does the key in another section. With no tables
    // the index is -1, and GetText returns the key itself.
    struct Case {
        const char* ini;
        int tables;
        int index;
    } cases[] = {
        {"[language]\r\nCurrentLanguageIndex=2\r\n", 3, 2},
        {"[Language]\r\ncurrentlanguageindex=0x1\r\n", 3, 1},
        {"[language]\r\nCurrentLanguageIndex=5\r\n", 1, 0},
        {"[language]\r\nCurrentLanguageIndex=3\r\n", 3, 0},
        {"[language]\r\nCurrentLanguageIndex=-3\r\n", 1, 0},
        {"[language]\r\nCurrentLanguageIndex=abc\r\n", 1, 0},
        {"[export]\r\nCurrentLanguageIndex=1\r\n", 2, 0},
        {"[language]\r\nCurrentLanguageIndex=-3\r\n", 0, -1},
        {"[language]\r\nCurrentLanguageIndex=0\r\n", 0, -1},
    };
    for (const Case& c : cases) {
        TStrings entries;
        std::map<std::string, std::string> resources;
        for (int i = 0; i < c.tables; ++i) {
            entries.push_back("T" + std::to_string(i));
            // Table i holds which=i, so the text shows which table was chosen.
            resources["T" + std::to_string(i)] = "which=" + std::to_string(i) + "\r\n";
        }
        TTestStore store(entries, resources, WriteIni(c.ini));
        EXPECT_EQ(store.LanguageIndex(), c.index) << c.ini << " with " << c.tables << " tables";
        EXPECT_EQ(store.GetText("which"), c.index < 0 ? "which" : std::to_string(c.index)) << c.ini;
    }
}

TEST_F(LocalizationStoreTest, AMissingOrUnreadableIniFileSelectsTheFirstTable) {
    const std::map<std::string, std::string> resources = {{"T0", "k=0"}, {"T1", "k=1"}};
    // A missing file, a folder and an empty path all choose table 0 instead of failing.
    EXPECT_EQ(TTestStore({"T0", "T1"}, resources, FDir / "absent.ini").LanguageIndex(), 0);
    EXPECT_EQ(TTestStore({"T0", "T1"}, resources, FDir).LanguageIndex(), 0); // a folder
    EXPECT_EQ(TTestStore({"T0", "T1"}, resources, fs::path()).LanguageIndex(), 0);
}

TEST_F(LocalizationStoreTest, TheShippedTextIsCompiledIn) {
    // The source is read in binary so that the comparison sees its CR LF pairs unchanged.
    std::ifstream file(fs::path(ORVANE_FIXTURES) / ".." / ".." / "resources" / "ENGLISH", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream source;
    source << file.rdbuf();
    // The compiled text must equal the file byte for byte. Resource type and name are matched
    // regardless of case, and an unknown name throws EResNotFound.
    const std::string_view compiled = FindResource("TEXT", "ENGLISH");
    EXPECT_EQ(compiled, source.str());
    EXPECT_EQ(FindResource("text", "english"), compiled);
    EXPECT_THROW(FindResource("TEXT", "GERMAN"), EResNotFound);

    // Every line ends with CR LF; comments and blank lines separate the groups.
    const std::string& text = source.str();
    ASSERT_TRUE(text.ends_with("\r\n"));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }

    // The settings path names a file the fresh folder lacks, so the single shipped table is
    // chosen.
    const TFormatterLocalizationStore store(FDir / "orvane.ini");
    EXPECT_EQ(store.TableCount(), 1);
    EXPECT_EQ(store.LanguageIndex(), 0);
    EXPECT_EQ(store.GetText("aFileImport"), "&Import...");
    EXPECT_EQ(store.GetText("MSG_PDF_NOT_SUPPORTED"),
              "The file \"pdftohtml.exe\" was not found. This file is required to import from PDF.");
    EXPECT_EQ(store.GetText("stExample"),
              "Example: \"Question NO: &&x\" or \"Question &&x\" (where &&x is the mask for a number).");
    // GetText returns the %s marks unchanged.
    EXPECT_EQ(store.GetText("MSG_IMPORT_FAILED"), "The file \"%s\" could not be imported.");
    EXPECT_EQ(store.GetText("MSG_SAVE_FAILED"), "The file \"%s\" could not be saved.");
    EXPECT_EQ(store.GetText("AdvanedSettingsForm"), "Advanced Settings");
    // Comment lines give no keys, and MainForm has no entry.
    EXPECT_FALSE(store.HasText("# messages"));
    EXPECT_FALSE(store.HasText("MainForm"));

    // The program's own store, on whatever settings file the configuration folder holds.
    const TFormatterLocalizationStore programStore;
    EXPECT_EQ(programStore.LanguageIndex(), 0);
    EXPECT_EQ(programStore.GetText("aFileExit"), "E&xit");
}

// A form and its components, recording what the store applies.
struct TFakeComponent : ILocalizableComponent {
    // A list view starts with columns copies of "old". SetColumnCaption uses at(), so writing to a
    // column past ColumnCount would throw and fail the test.
    TFakeComponent(std::string name, TComponentKind kind, int columns = 0)
        : FName(std::move(name)), FKind(kind), Columns(columns, "old") {}
    std::string Name() const override { return FName; }
    TComponentKind Kind() const override { return FKind; }
    void SetCaption(const std::string& text) override { Caption = text; }
    void SetHint(const std::string& text) override { Hint = text; }
    void SetItems(const TStrings& items) override { Items = items; }
    int ColumnCount() const override { return static_cast<int>(Columns.size()); }
    void SetColumnCaption(int column, const std::string& text) override { Columns.at(column) = text; }

    std::string FName;
    TComponentKind FKind;
    std::string Caption = "unchanged", Hint = "unchanged";
    TStrings Items = {"unchanged"};
    TStrings Columns;
};

struct TFakeForm : ILocalizableForm {
    std::string Name() const override { return "TestForm"; }
    void SetCaption(const std::string& text) override { Caption = text; }
    int ComponentCount() const override { return static_cast<int>(Components.size()); }
    ILocalizableComponent& Component(int index) override { return Components.at(index); }

    std::string Caption = "unchanged";
    std::vector<TFakeComponent> Components;
};

TEST_F(LocalizationStoreTest, LocalizeFormAppliesTextsByName) {
    TTestStore store({"MAIN"}, {{"MAIN", "TestForm=Test CaptionCRLFsecond\n"
                                         "aSave=Save &As...\n"
                                         "aAbout=About Orvane\n"
                                         "aExtract=  &Extract Images from PDF...\t\n"
                                         "aTwoLines=&Open...CRLFFile\n"
                                         "OKButton=OK\n"
                                         "Combo=one|two||four\n"
                                         "TwoPieces=A|B\n"
                                         "FourPieces=A|B|C|D\n"
                                         "Tab=Import\n"
                                         "Plain=text\n"}});
    TFakeForm form;
    form.Components = {{"aSave", TComponentKind::Action},
                       {"aAbout", TComponentKind::Action},
                       {"aExtract", TComponentKind::Action},
                       {"aTwoLines", TComponentKind::Action},
                       {"OKButton", TComponentKind::Button},
                       {"Combo", TComponentKind::ComboBox},
                       {"TwoPieces", TComponentKind::ListView, 3},
                       {"FourPieces", TComponentKind::ListView, 3},
                       {"Tab", TComponentKind::TabSheet},
                       {"Plain", TComponentKind::Other},
                       {"", TComponentKind::Label},
                       {"NoEntry", TComponentKind::Label}};
    store.LocalizeForm(form);
    const auto& c = form.Components;

    // The form's caption comes from the entry named after the form, TestForm, with its CRLF mark
    // replaced.
    EXPECT_EQ(form.Caption, "Test Caption\r\nsecond");
    EXPECT_EQ(c[0].Caption, "Save &As...");
    // An action's hint is its caption without '&', "..." and surrounding spaces and tabs. For
    // example, "Save &As..." gives "Save As", and "  &Extract Images from PDF...\t" gives "Extract
    // Images from PDF".
    EXPECT_EQ(c[0].Hint, "Save As");
    EXPECT_EQ(c[1].Hint, "About Orvane");
    EXPECT_EQ(c[2].Hint, "Extract Images from PDF");
    EXPECT_EQ(c[3].Caption, "&Open...\r\nFile");
    // The "..." is dropped even before a line break inside the text, while the CR LF stays.
    EXPECT_EQ(c[3].Hint, "Open\r\nFile");
    EXPECT_EQ(c[4].Caption, "OK");
    // A button gets only its caption.
    EXPECT_EQ(c[4].Hint, "unchanged");
    // A combo box's text is split at '|' into items, keeping the empty piece, and its caption is
    // left alone.
    EXPECT_EQ(c[5].Items, (TStrings{"one", "two", "", "four"}));
    EXPECT_EQ(c[5].Caption, "unchanged");
    // List view pieces fill the columns in order: two pieces leave the third column "old", and a
    // fourth piece for three columns is dropped.
    EXPECT_EQ(c[6].Columns, (TStrings{"A", "B", "old"}));
    EXPECT_EQ(c[7].Columns, (TStrings{"A", "B", "C"}));
    EXPECT_EQ(c[8].Caption, "unchanged"); // the base store has no rule for tab sheets
    // Components of kind Other, with an empty name, or without an entry are all left as they were.
    EXPECT_EQ(c[9].Caption, "unchanged");
    EXPECT_EQ(c[10].Caption, "unchanged");
    EXPECT_EQ(c[11].Caption, "unchanged");
}

TEST_F(LocalizationStoreTest, TheProgramStoreCaptionsTabSheets) {
    const TFormatterLocalizationStore store(FDir / "orvane.ini");
    TFakeComponent tab("ImportTabSheet", TComponentKind::TabSheet);
    TFakeComponent action("aFileSaveAs", TComponentKind::Action);
    // LocalizeComponent takes its text from the caller; the program store captions a tab sheet and
    // leaves its hint alone.
    store.LocalizeComponent(tab, store.GetText("ImportTabSheet"));
    store.LocalizeComponent(action, store.GetText("aFileSaveAs"));
    EXPECT_EQ(tab.Caption, "Import");
    EXPECT_EQ(tab.Hint, "unchanged");
    // The action's hint is derived from its text, as in LocalizeForm.
    EXPECT_EQ(action.Hint, "Save As");
}

TEST_F(LocalizationStoreTest, LocalizedTextGoesThroughTheProgramStore) {
    ASSERT_EQ(FormatterLocalization, nullptr);
    // With no program store set, LocalizedText returns the key unchanged.
    EXPECT_EQ(LocalizedText("SAVING_TO_TXT"), "SAVING_TO_TXT");
    TFormatterLocalizationStore store(FDir / "orvane.ini");
    FormatterLocalization = &store;
    EXPECT_EQ(LocalizedText("SAVING_TO_TXT"), "Saving to text file...");
    // Reset to null so that the global doesn't point at this store once it is destroyed, and later
    // tests find it null again.
    FormatterLocalization = nullptr;
}

} // namespace
