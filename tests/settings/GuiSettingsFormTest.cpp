// The Settings and Advanced Settings dialogs, headless: every message goes to a scripted dialog
// service, and the controls are found by the names the localization uses.
#include "QtTestSupport.h"

#include "settings/AdvanedSettingsFormUnit.h"
#include "settings/FormatterSettings.h"
#include "settings/SettingsFormUnit.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/MessageDialog.h"
#include "shell/Routines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Collects each row's text in order, so a whole list can be checked with one QStringList
// comparison; an empty list gives an empty QStringList.
QStringList ListEntries(QListWidget& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list.item(i)->text();
    return entries;
}

// Returns the current row only when that item is also selected, otherwise -1. A current row alone
// is not counted as a selection, so an emptied list, or one whose current item is not selected,
// reads as nothing selected.
int SelectedRow(QListWidget& list) {
    return list.currentItem() && list.currentItem()->isSelected() ? list.currentRow() : -1;
}

// Fixture for the Settings dialog. It holds a temporary folder, a localization store backed by a
// file in that folder, a scripted dialog service that records every message, the settings the form
// loads and the form itself. FFolder is declared before FStore, so it is constructed first and its
// path exists when the store is built.
class SettingsDialogTest : public testing::Test {
protected:
    // Points the global localization at this fixture's store so captions resolve through it. It
    // also seeds the question number formats and page number mask with their defaults, so every
    // test starts from the same list.
    SettingsDialogTest() : FStore(FFolder.Path() / "orvane.ini") {
        FormatterLocalization = &FStore;
        Settings.QuestionNumberFormats = DefaultQuestionNumberFormats();
        Settings.PageNumberRegexMask = DefaultPageNumberRegexMask;
    }
    // Clears the global pointer before the store it points to is destroyed, so no later code reads
    // a dead store.
    ~SettingsDialogTest() override { FormatterLocalization = nullptr; }

    // The dialog as the Settings command shows it, filled from Settings.
    TSettingsForm& Open() {
        // Each call destroys the previous form by reassigning the unique_ptr, so a loop can reopen
        // a fresh dialog for every case.
        Form = std::make_unique<TSettingsForm>();
        Form->LoadFromSettings(Settings);
        Form->show();
        return *Form;
    }
    // Looks up a named child of the current form. It is valid only after Open, since Form is
    // dereferenced.
    template <class T> T& Get(const char* name) { return Child<T>(*Form, name); }
    QListWidget& Formats() { return Get<QListWidget>("QuestionNumberFormatsListBox"); }

    // True only if the dialog both closed and was accepted. A refused OK leaves the form visible,
    // so the result is false.
    bool PressOK() {
        Get<QPushButton>("OKButton").click();
        return !Form->isVisible() && Form->result() == QDialog::Accepted;
    }

    TTempFolder FFolder;
    TFormatterLocalizationStore FStore;
    // Records every message and file dialog request and answers them from the scripted Paths and
    // Buttons, so no real window blocks the test.
    TScriptedDialogs Dialogs;
    TFormatterSettings Settings;
    std::unique_ptr<TSettingsForm> Form;
};

} // namespace

// The dialog opens on its Import page with captions from the localization; an & in a caption marks
// the accelerator letter.
TEST_F(SettingsDialogTest, ShowsTheLocalizedCaptionsOnTheImportPage) {
    Open();
    EXPECT_EQ(Form->windowTitle(), "Settings");
    auto& pages = Get<QTabWidget>("PageControl");
    EXPECT_EQ(pages.currentWidget()->objectName(), "ImportTabSheet");
    EXPECT_EQ(pages.tabText(0), "Import");
    EXPECT_EQ(pages.tabText(1), "Export");
    EXPECT_EQ(Get<QPushButton>("AddButton").text(), "A&dd");
    EXPECT_EQ(Get<QPushButton>("RemoveButton").text(), "&Remove");
    EXPECT_EQ(Get<QLabel>("stExample").text(),
              "Example: \"Question NO: &x\" or \"Question &x\" (where &x is the mask for a number).");
    EXPECT_EQ(Get<QCheckBox>("RemoveLeadingSpacesCheckBox").text(), "Remove leading spaces");
    EXPECT_EQ(Get<QLabel>("RegExprWikipediaLink").text(), RegExprWikipediaAddress);
}

// Each case reopens the dialog with the seven default formats, types into the edit and presses
// Add. A duplicate that differs only in case is selected instead of added. Text that is neither a
// mask nor a valid regular expression gives an error, and an empty edit gives a warning. For
// example, "question &x" finds "Question &x", the count stays 7, and Changed is still true.
TEST_F(SettingsDialogTest, AddAcceptsMasksAndRegularExpressionsAndSelectsDuplicates) {
    struct TCase {
        const char* Typed;
        int Count;            // entries afterwards (7 at the start)
        const char* Selected; // the selected entry afterwards
        const char* Message;  // nullptr: none
        unsigned Style;
        bool Changed;
    };
    const TCase cases[] = {
        {"question &x", 7, "Question &x", nullptr, 0, true}, // differs only in case: selected, not added
        {"[", 7, "Question NO: &x", "Please enter a valid regular expression or use &x as number mask.",
         MB_ICONERROR, false},
        {"[&x", 8, "[&x", nullptr, 0, true}, // the mask makes it a format, even with the bracket
        {"^Q\\d+\\)", 8, "^Q\\d+\\)", nullptr, 0, true},
        {"", 7, "Question NO: &x", "You should enter format string.", MB_ICONWARNING, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Clears earlier calls so ExpectOneMessage sees only this case's message.
        Dialogs.Calls.clear();
        Open();
        auto& edit = Get<QLineEdit>("QuestionNumberFormatEdit");
        edit.setText(c.Typed);
        Get<QPushButton>("AddButton").click();
        EXPECT_EQ(Formats().count(), c.Count);
        // Every case leaves an entry selected: the added one, the matched duplicate, or, after a
        // refusal, the stored selection "Question NO: &x".
        ASSERT_GE(SelectedRow(Formats()), 0);
        EXPECT_EQ(Formats().currentItem()->text().toStdString(), c.Selected);
        EXPECT_EQ(Form->Changed(), c.Changed);
        // After a refusal the typed text stays in the edit so it can be corrected; after a success
        // the edit is emptied.
        EXPECT_EQ(edit.text().toStdString(), c.Message ? c.Typed : "") << "emptied only after a success";
        Dialogs.ExpectOneMessage(c.Message, c.Style);
    }
}

// Starts from three formats with the last selected, then removes entries one at a time through the
// aRemoveItem action. Once the list is empty, both remove controls are disabled and OK is refused
// with one error, while Cancel still closes the dialog.
TEST_F(SettingsDialogTest, RemoveSelectsTheNextEntryAndOKNeedsOneFormat) {
    Settings.QuestionNumberFormats = {"A &x", "B &x", "C &x"};
    Settings.SelectedQuestionNumberFormatIndex = 2;
    Open();
    auto& remove = Get<QAction>("aRemoveItem");
    // Removing row 2 of 3 leaves two rows, and the selection moves to the new last row, 1.
    remove.trigger(); // the last of three: the new last is selected
    EXPECT_EQ(ListEntries(Formats()), (QStringList{"A &x", "B &x"}));
    EXPECT_EQ(SelectedRow(Formats()), 1);
    EXPECT_TRUE(Form->Changed());

    // Makes row 0 current so that the next removal takes "A &x".
    Formats().setCurrentRow(0);
    remove.trigger(); // the first: the entry now at its place
    EXPECT_EQ(ListEntries(Formats()), QStringList{"B &x"});
    EXPECT_EQ(SelectedRow(Formats()), 0);

    remove.trigger(); // the only one: nothing left to select
    EXPECT_EQ(Formats().count(), 0);
    EXPECT_EQ(SelectedRow(Formats()), -1);
    EXPECT_FALSE(remove.isEnabled());
    EXPECT_FALSE(Get<QPushButton>("RemoveButton").isEnabled());

    // With no format left, OK keeps the dialog open and reports exactly one error.
    EXPECT_FALSE(PressOK());
    EXPECT_TRUE(Form->isVisible());
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Text, "You should specify at least one question number format string.");
    EXPECT_EQ(Dialogs.Calls[0].Style, MB_ICONERROR);

    // Cancel still closes.
    Get<QPushButton>("CancelButton").click();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
}

// Clicks the centre of row 3 inside the viewport, as a user would; in the default list that row is
// "Question &x:".
TEST_F(SettingsDialogTest, ClickingAnEntryCopiesItIntoTheEdit) {
    Open();
    QListWidget& list = Formats();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(3)).center());
    EXPECT_EQ(Get<QLineEdit>("QuestionNumberFormatEdit").text(), "Question &x:");
    EXPECT_FALSE(Form->Changed()) << "a new selection is no change";
}

// Each step is an optional click followed by the expected enabled states. Use Regex is enabled
// only while Remove Page Numbers is checked, and the pattern edit only while both boxes are
// checked. For example, after Use Regex is unchecked and Remove is toggled off and on, Use Regex
// is enabled again but the pattern stays disabled.
TEST_F(SettingsDialogTest, PageNumberAndRunningTitleControlsFollowTheirCheckBoxes) {
    Settings.RemovePageNumbers = true;
    Settings.UseRegexToRemovePageNumbers = true;
    Settings.RemoveRunningTitles = false;
    Settings.LaunchDesignerAfterSaving = false;
    Open();
    auto& remove = Get<QCheckBox>("chbRemovePageNumbers");
    auto& useRegex = Get<QCheckBox>("chbUseRegExprForPageNumber");
    auto& pattern = Get<QLineEdit>("ePageNumberRegExpr");
    struct TStep {
        QCheckBox* Click;
        bool UseRegexEnabled, PatternEnabled;
    };
    const TStep steps[] = {
        {nullptr, true, true},    {&remove, false, false}, // unchecked: both off
        {&remove, true, true},    // checked again: the pattern follows "Use regex", still checked
        {&useRegex, true, false}, // regex off
        {&remove, false, false},  {&remove, true, false},
    };
    for (const TStep& step : steps) {
        if (step.Click)
            step.Click->click();
        EXPECT_EQ(useRegex.isEnabled(), step.UseRegexEnabled);
        EXPECT_EQ(pattern.isEnabled(), step.PatternEnabled);
    }

    // Both boxes start unchecked from the settings, so their dependent controls start disabled;
    // one click on each enables all three of its controls.
    auto& titles = Get<QCheckBox>("chbRemoveRunningTitles");
    auto& designer = Get<QCheckBox>("chkLaunchDesignerAfterSaving");
    const char* titleControls[] = {"RunningTitlesMemo", "RunningTitleNoteLabel",
                                   "DontRemoveRunningTitleInDescCheckBox"};
    const char* designerControls[] = {"stDesignerLocation", "eDesignerExePath", "BrowseButton"};
    for (bool on : {false, true}) {
        if (on) {
            titles.click();
            designer.click();
        }
        for (const char* name : titleControls)
            EXPECT_EQ(Get<QWidget>(name).isEnabled(), on) << name;
        for (const char* name : designerControls)
            EXPECT_EQ(Get<QWidget>(name).isEnabled(), on) << name;
    }
}

// Only the options that change how a source is read ask for a new import.
TEST_F(SettingsDialogTest, OnlyOptionsThatAffectTheScanCountAsChange) {
    // Each case touches one control in a fresh dialog and presses OK; Changed tells whether a new
    // import is needed. Options that only affect display or export leave it false. Options that
    // change how text is read, such as page-number removal or style recognition, set it true.
    struct TCase {
        const char* Name;
        std::function<void(QWidget&)> Touch;
        bool Changed;
    };
    const TCase cases[] = {
        {"Remove leading spaces",
         [](QWidget& f) { Child<QCheckBox>(f, "RemoveLeadingSpacesCheckBox").click(); }, false},
        {"running titles in description",
         [](QWidget& f) { Child<QCheckBox>(f, "DontRemoveRunningTitleInDescCheckBox").click(); }, false},
        {"list selection",
         [](QWidget& f) { Child<QListWidget>(f, "QuestionNumberFormatsListBox").setCurrentRow(4); }, false},
        {"numbering", [](QWidget& f) { Child<QRadioButton>(f, "rbNumberWithDot").click(); }, false},
        {"export description", [](QWidget& f) { Child<QCheckBox>(f, "chbExportDescription").click(); },
         false},
        {"designer", [](QWidget& f) { Child<QCheckBox>(f, "chkLaunchDesignerAfterSaving").click(); }, false},
        {"smart line breaks", [](QWidget& f) { Child<QCheckBox>(f, "chbSmartLinebreakRemoving").click(); },
         true},
        {"page numbers", [](QWidget& f) { Child<QCheckBox>(f, "chbRemovePageNumbers").click(); }, true},
        {"page number regex", [](QWidget& f) { Child<QCheckBox>(f, "chbUseRegExprForPageNumber").click(); },
         true},
        {"page number pattern", [](QWidget& f) { Child<QLineEdit>(f, "ePageNumberRegExpr").setText("^p$"); },
         true},
        {"running titles", [](QWidget& f) { Child<QCheckBox>(f, "chbRemoveRunningTitles").click(); }, true},
        {"running title text",
         [](QWidget& f) { Child<QPlainTextEdit>(f, "RunningTitlesMemo").setPlainText("T"); }, true},
        {"user selected format",
         [](QWidget& f) { Child<QRadioButton>(f, "UserSelectedRadioButton").click(); }, true},
        {"style recognition", [](QWidget& f) { Child<QCheckBox>(f, "chbAutoDetectStyle").click(); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        // A freshly loaded form must not report a change; otherwise every case would come out true
        // whatever was touched.
        EXPECT_FALSE(Form->Changed()) << "loading is no change";
        c.Touch(*Form);
        ASSERT_TRUE(PressOK());
        EXPECT_EQ(Form->Changed(), c.Changed);
    }

    // What the command does with it: the setting is stored, the import is left alone.
    Settings.RemoveLeadingSpaces = true;
    // Starts true so the test shows that Execute writes false into it, rather than leaving it
    // untouched.
    bool changed = true;
    // Execute runs the dialog modally; this callback plays the clicks inside it.
    // RemoveLeadingSpaces was set true, so the click turns it off.
    WhenModalOpens([](QWidget& form) {
        Child<QCheckBox>(form, "RemoveLeadingSpacesCheckBox").click();
        Child<QPushButton>(form, "OKButton").click();
    });
    // Execute returns true because OK was pressed. Settings then holds the new value, yet changed
    // is false, because this option does not count as a change.
    EXPECT_TRUE(TSettingsForm::Execute(nullptr, Settings, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(Settings.RemoveLeadingSpaces);
}

// OCR of scanned pages: the check box and the language list show the settings, the list
// follows the check box, both count as a change (they change what a PDF import reads), and an
// emptied list stores the default language.
TEST_F(SettingsDialogTest, OcrSettingsShowFollowAndStore) {
    Settings.OcrPages = true;
    Settings.OcrLanguages = "eng+deu";
    Open();
    EXPECT_EQ(Get<QCheckBox>("chbOcrPages").text(), "Read scanned PDF pages with &OCR (text recognition)");
    EXPECT_TRUE(Get<QCheckBox>("chbOcrPages").isChecked());
    EXPECT_EQ(Get<QLineEdit>("eOcrLanguages").text(), "eng+deu");
    EXPECT_TRUE(Get<QLineEdit>("eOcrLanguages").isEnabled());
    // Unchecking the box disables the language edit but keeps its text, so saving still stores
    // "eng+deu".
    Get<QCheckBox>("chbOcrPages").click();
    EXPECT_FALSE(Get<QLineEdit>("eOcrLanguages").isEnabled());
    ASSERT_TRUE(PressOK());
    EXPECT_TRUE(Form->Changed());
    Form->SaveToSettings(Settings);
    EXPECT_FALSE(Settings.OcrPages);
    EXPECT_EQ(Settings.OcrLanguages, "eng+deu");

    Settings.OcrPages = true;
    Open();
    // Typing a key and then clearing the edit makes it a real user edit that leaves the field
    // empty.
    QTest::keyClicks(&Get<QLineEdit>("eOcrLanguages"), "x");
    Get<QLineEdit>("eOcrLanguages").clear();
    ASSERT_TRUE(PressOK());
    EXPECT_TRUE(Form->Changed());
    Form->SaveToSettings(Settings);
    EXPECT_EQ(Settings.OcrLanguages, "eng");
}

// Stored values 1 to 4 each check one of the four buttons in this order. Any other value, such as
// 7 or 0, checks none of them, and saving then writes 4.
TEST_F(SettingsDialogTest, NumberingFormatRadioButtons) {
    const char* buttons[] = {"rbNumberWithDot", "rbQPrefixedNumberWithDot",
                             "rbQPrefixedNumberWithoutDotOnSeparateLine", "rbQPrefixWithDot"};
    for (int stored : {1, 2, 3, 4, 7, 0}) {
        SCOPED_TRACE(stored);
        Settings.ExportNumberingFormat = static_cast<std::uint8_t>(stored);
        Open();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Get<QRadioButton>(buttons[i]).isChecked(), stored == i + 1) << buttons[i];
        TFormatterSettings saved;
        Form->SaveToSettings(saved);
        EXPECT_EQ(saved.ExportNumberingFormat, stored >= 1 && stored <= 4 ? stored : 4);
    }
}

TEST_F(SettingsDialogTest, CodePageComboBox) {
    // Pairs of a stored code page and the expected index in the twelve-item combo. Both 0 and an
    // unlisted page such as 437 show item 0, and saving item 0 writes 0, so 437 is saved as 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1252, 1}, {1251, 3}, {874, 10}, {65001, 11}, {437, 0}};
    for (const auto& [stored, item] : cases) {
        SCOPED_TRACE(stored);
        Settings.CodePage = stored;
        Open();
        QComboBox& combo = Get<QComboBox>("cbCodePage");
        EXPECT_EQ(combo.count(), 12);
        EXPECT_EQ(combo.currentIndex(), item);
        TFormatterSettings saved;
        Form->SaveToSettings(saved);
        EXPECT_EQ(saved.CodePage, stored == 437 ? 0 : stored);
    }
    // Checks one localized item caption, using the form left open by the last loop pass.
    EXPECT_EQ(Get<QComboBox>("cbCodePage").itemText(3).toStdString(), "Windows-1251, Cyrillic");
}

// Trimming applies to the text as a whole, not line by line: leading and trailing blank lines and
// whitespace go, while empty lines inside stay. For example, "A\n\n  B\t " gives "A", "", "B", and
// " \n \n" gives an empty list.
TEST_F(SettingsDialogTest, RunningTitlesAndFormatsAreTrimmedAsAWhole) {
    struct TCase {
        const char* Memo;
        TStrings Titles;
    };
    const TCase cases[] = {
        {"\n\n   Title A   \n\n", {"Title A"}},
        {"A\n\n  B\t ", {"A", "", "B"}}, // an empty line inside stays
        {" \n \n", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Memo);
        Open();
        Get<QPlainTextEdit>("RunningTitlesMemo").setPlainText(c.Memo);
        Form->SaveToSettings(Settings);
        EXPECT_EQ(Settings.RunningTitles, c.Titles);
    }

    Settings.RunningTitles = {"", " Top ", "", "Bottom", " "};
    Settings.QuestionNumberFormats = {"", " Q &x ", "", "^\\d+\\.", " "};
    Open();
    // Loading trims the stored list the same way: {"", " Top ", "", "Bottom", " "} shows as "Top
    // \n\nBottom", and the space after Top is kept because it is inside.
    EXPECT_EQ(Get<QPlainTextEdit>("RunningTitlesMemo").toPlainText(), "Top \n\nBottom");
    Form->SaveToSettings(Settings);
    // Formats are trimmed as a block on save: the outer blank entries go, the leading space of " Q
    // &x " goes, its trailing space stays, and the inner empty entry stays.
    EXPECT_EQ(Settings.QuestionNumberFormats, (TStrings{"Q &x ", "", "^\\d+\\."}));
}

// Each case gives the stored index, the row shown and the index saved. An index past the seven
// defaults, such as 7 or 100, shows and saves 0; -1 shows no selection and saves -1; a valid index
// is kept.
TEST_F(SettingsDialogTest, StoredSelectionOutsideTheListSelectsTheFirstEntry) {
    struct TCase {
        int Stored, Shown, Saved;
    };
    for (const TCase& c : {TCase{3, 3, 3}, TCase{7, 0, 0}, TCase{100, 0, 0}, TCase{-1, -1, -1}}) {
        SCOPED_TRACE(c.Stored);
        Settings.SelectedQuestionNumberFormatIndex = c.Stored;
        Open();
        EXPECT_EQ(SelectedRow(Formats()), c.Shown);
        TFormatterSettings saved;
        Form->SaveToSettings(saved);
        EXPECT_EQ(saved.SelectedQuestionNumberFormatIndex, c.Saved);
    }
}

// Escape pressed inside the multi-line memo is not kept as text; it rejects the whole dialog.
TEST_F(SettingsDialogTest, EscapeInTheRunningTitlesCancels) {
    Settings.RemoveRunningTitles = true;
    Open();
    auto& memo = Get<QPlainTextEdit>("RunningTitlesMemo");
    memo.setPlainText("typed");
    QTest::keyClick(&memo, Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
}

// Browse opens a file dialog that starts in the folder and name of the stored path. The scripted
// service returns one path, then nothing, which acts as a cancel; neither answer sets Changed.
TEST_F(SettingsDialogTest, BrowseAndTheHelpLink) {
    Settings.LaunchDesignerAfterSaving = true;
    Settings.DesignerExeLocation = "/opt/mirobel/designer.exe";
    Open();
    // One scripted answer: the first Browse receives it, and the second finds none left and
    // behaves as cancelled.
    Dialogs.Paths = {"/usr/local/bin/other.exe"};
    Get<QPushButton>("BrowseButton").click();
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Kind, "open");
    EXPECT_EQ(Dialogs.Calls[0].Request.Title, "Locate Mirobel Designer Executable");
    EXPECT_EQ(Dialogs.Calls[0].Request.Filter, "Executable Files (*)|*");
    EXPECT_TRUE(Dialogs.Calls[0].Request.ExecutablesOnly);
    EXPECT_EQ(Dialogs.Calls[0].Request.InitialFolder, fs::path("/opt/mirobel"));
    EXPECT_EQ(Dialogs.Calls[0].Request.InitialFileName, fs::path("designer.exe"));
    EXPECT_EQ(Get<QLineEdit>("eDesignerExePath").text(), "/usr/local/bin/other.exe");
    Get<QPushButton>("BrowseButton").click(); // cancelled: the path stays
    EXPECT_EQ(Get<QLineEdit>("eDesignerExePath").text(), "/usr/local/bin/other.exe");
    EXPECT_FALSE(Form->Changed());

    std::vector<std::string> opened;
    // The handler records each target and reports success or failure; only a failure shows a
    // message. Both clicks open the same address, so opened ends up holding it twice.
    for (bool works : {true, false}) {
        Dialogs.Calls.clear();
        SetShellOpenHandler([&](const std::string& target) {
            opened.push_back(target);
            return works;
        });
        auto& link = Get<QLabel>("RegExprWikipediaLink");
        QTest::mouseClick(&link, Qt::LeftButton);
        EXPECT_EQ(Dialogs.Calls.size(), works ? 0u : 1u);
        if (!works) {
            EXPECT_EQ(Dialogs.Calls[0].Text, "Could not start your Internet browser.");
        }
    }
    // Resets the global handler so later tests do not call into this test's lambda.
    SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{RegExprWikipediaAddress, RegExprWikipediaAddress}));
}

// The advanced dialog edits the settings dialog's copies; they reach the settings only after OK
// in both dialogs. An odd last line of replace.items.txt has no partner and is dropped.
TEST_F(SettingsDialogTest, AdvancedDialogAndTheFourFilesAtTheNextStart) {
    // Writes three CRLF lines next to the ini file. Loading keeps all three, including the
    // unpaired one, because pairing happens only when the advanced dialog fills its list.
    const fs::path ini = FFolder.Path() / "orvane.ini";
    std::ofstream(FFolder.Path() / "replace.items.txt", std::ios::binary)
        << "colou?r\r\ncolor\r\nlone line\r\n";
    Settings.LoadFromFile(ini);
    ASSERT_EQ(Settings.ReplaceItems.size(), 3u);

    // Cancel in the advanced dialog: nothing changes.
    Open();
    // Toggles a box and then cancels, after which the Settings form must report no change.
    WhenModalOpens([](QWidget& advanced) {
        Child<QCheckBox>(advanced, "UseCustomAnswerChoiceRegExprCheckBox").click();
        Child<QPushButton>(advanced, "bCancel").click();
    });
    Get<QPushButton>("AdvancedButton").click();
    EXPECT_FALSE(Form->Changed());

    // Stays -1 unless the modal callback runs, so a callback that never ran shows up in the check
    // below.
    int rows = -1;
    WhenModalOpens([&rows](QWidget& advanced) {
        EXPECT_EQ(advanced.windowTitle(), "Advanced Settings");
        rows = Child<QTreeWidget>(advanced, "ReplaceItemsListView").topLevelItemCount();
        Child<QCheckBox>(advanced, "UseCustomCorrectAnswerRegExprCheckBox").click();
        Child<QLineEdit>(advanced, "CustomCorrectAnswerRegExprEdit").setText("^Correct:");
        Child<QPushButton>(advanced, "bOK").click();
    });
    Get<QPushButton>("AdvancedButton").click();
    // The three raw lines become one row, because the odd last line has no partner.
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(Form->Changed());
    // The advanced dialog wrote only into the form's copies; Settings keeps the loaded values
    // until SaveToSettings.
    EXPECT_EQ(Settings.ReplaceItems.size(), 3u) << "the settings wait for OK";
    EXPECT_FALSE(Settings.UseCustomCorrectAnswerRegExpr);

    Get<QPlainTextEdit>("RunningTitlesMemo").setPlainText("Exam Guide");
    Get<QLineEdit>("QuestionNumberFormatEdit").setText("Item &x");
    Get<QPushButton>("AddButton").click();
    Get<QRadioButton>("rbQPrefixWithDot").click();
    // "Item &x" is appended to the seven defaults at index 7 and selected, and rbQPrefixWithDot
    // stores numbering format 4.
    ASSERT_TRUE(PressOK());
    Form->SaveToSettings(Settings);
    Settings.SaveToFile(ini);

    // A new settings object read back from the same files shows the values survived the round trip
    // to disk.
    TFormatterSettings next;
    next.LoadFromFile(ini);
    EXPECT_EQ(next.ReplaceItems, (TStrings{"colou?r", "color"}));
    EXPECT_TRUE(next.UseCustomCorrectAnswerRegExpr);
    EXPECT_EQ(next.CustomCorrectAnswerRegExpr, "^Correct:");
    EXPECT_EQ(next.RunningTitles, TStrings{"Exam Guide"});
    EXPECT_EQ(next.QuestionNumberFormats.back(), "Item &x");
    EXPECT_EQ(next.SelectedQuestionNumberFormatIndex, 7);
    EXPECT_EQ(next.ExportNumberingFormat, 4);
}

namespace {

// Fixture for the Advanced Settings dialog on its own, filled directly from replacement lines and
// signatures rather than through the Settings dialog.
class AdvancedDialogTest : public testing::Test {
protected:
    // Sets the signatures before loading the replacement lines into the new form's preprocessor.
    // By default both patterns are the defaults and unchecked.
    TAdvanedSettingsForm& Open(const TStrings& replaceLines, const TCustomSignatures& signatures = Valid()) {
        Form = std::make_unique<TAdvanedSettingsForm>();
        Form->SetCustomSignatures(signatures);
        Form->Preprocessor().LoadFromStrings(replaceLines);
        Form->show();
        return *Form;
    }
    static TCustomSignatures Valid() {
        return {false, DefaultAnswerChoiceRegExpr, false, DefaultCorrectAnswerRegExpr};
    }
    template <class T> T& Get(const char* name) { return Child<T>(*Form, name); }
    QTreeWidget& View() { return Get<QTreeWidget>("ReplaceItemsListView"); }
    // Index of the first selected top-level row, or -1 when nothing is selected.
    int Selected() {
        auto items = View().selectedItems();
        return items.isEmpty() ? -1 : View().indexOfTopLevelItem(items.first());
    }
    // Each row as its template and replacement column texts, for comparing the whole view at once.
    std::vector<std::pair<QString, QString>> Rows() {
        std::vector<std::pair<QString, QString>> rows;
        for (int i = 0; i < View().topLevelItemCount(); ++i)
            rows.emplace_back(View().topLevelItem(i)->text(0), View().topLevelItem(i)->text(1));
        return rows;
    }
    // The lines the preprocessor writes back, as alternating template and replacement.
    TStrings Saved() {
        TStrings lines;
        Form->Preprocessor().SaveToStrings(lines);
        return lines;
    }

    TScriptedDialogs Dialogs;
    std::unique_ptr<TAdvanedSettingsForm> Form;
};

} // namespace

// OK checks both patterns even when their boxes are unchecked. On a failure it shows one error,
// then checks the failing box, enables its edit and focuses it. When both patterns are broken,
// only the answer-choice one is reported.
TEST_F(AdvancedDialogTest, OKNeedsTwoValidPatternsWhetherCheckedOrNot) {
    struct TCase {
        const char* Name;
        TCustomSignatures Signatures;
        const char* FailingBox; // nullptr: OK closes
        const char* FailingEdit;
    };
    const TCase cases[] = {
        {"answer choice cleared",
         {false, "", false, DefaultCorrectAnswerRegExpr},
         "UseCustomAnswerChoiceRegExprCheckBox",
         "CustomAnswerChoiceRegExprEdit"},
        {"correct answer broken",
         {false, DefaultAnswerChoiceRegExpr, false, "(Answer"},
         "UseCustomCorrectAnswerRegExprCheckBox",
         "CustomCorrectAnswerRegExprEdit"},
        {"both broken: the first is named",
         {true, "[", false, "("},
         "UseCustomAnswerChoiceRegExprCheckBox",
         "CustomAnswerChoiceRegExprEdit"},
        {"both valid, unchecked", Valid(), nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Calls.clear();
        Open({}, c.Signatures);
        // Makes the form the active window, so focus moves take effect and focusWidget can be
        // checked.
        QApplication::setActiveWindow(Form.get());
        Get<QPushButton>("bOK").click();
        if (!c.FailingBox) {
            EXPECT_FALSE(Form->isVisible());
            EXPECT_EQ(Form->result(), QDialog::Accepted);
            EXPECT_TRUE(Dialogs.Calls.empty());
            continue;
        }
        EXPECT_TRUE(Form->isVisible());
        ASSERT_EQ(Dialogs.Calls.size(), 1u);
        EXPECT_EQ(Dialogs.Calls[0].Text, "You have to specify a valid regular expression.");
        EXPECT_EQ(Dialogs.Calls[0].Style, MB_ICONERROR);
        EXPECT_TRUE(Get<QCheckBox>(c.FailingBox).isChecked());
        EXPECT_TRUE(Get<QLineEdit>(c.FailingEdit).isEnabled());
        EXPECT_EQ(Form->focusWidget(), &Get<QLineEdit>(c.FailingEdit));
    }
}

// Each edit is disabled while its box is unchecked, and a click shows up in CustomSignatures at
// once, before OK.
TEST_F(AdvancedDialogTest, PatternEditsFollowTheirCheckBoxes) {
    Open({});
    auto& box = Get<QCheckBox>("UseCustomAnswerChoiceRegExprCheckBox");
    EXPECT_FALSE(Get<QLineEdit>("CustomAnswerChoiceRegExprEdit").isEnabled());
    box.click();
    EXPECT_TRUE(Get<QLineEdit>("CustomAnswerChoiceRegExprEdit").isEnabled());
    EXPECT_FALSE(Get<QLineEdit>("CustomCorrectAnswerRegExprEdit").isEnabled());
    EXPECT_EQ(Form->CustomSignatures().UseCustomAnswerChoiceRegExpr, true);
}

// The lines "a" and "b" make one row, selected when shown. Add with an empty template does nothing
// and keeps the replacement text. A template with an empty replacement is added, duplicates and
// leading spaces included; after each add the new row is selected and the template edit is
// emptied.
TEST_F(AdvancedDialogTest, AddAppendsARowOrNothingWithoutTemplate) {
    Open({"a", "b"});
    EXPECT_EQ(Selected(), 0) << "the first row is selected when shown";
    auto& templ = Get<QLineEdit>("TemplateEdit");
    auto& replaceTo = Get<QLineEdit>("ReplaceToEdit");

    replaceTo.setText("x");
    Get<QPushButton>("AddButton").click(); // no template: nothing, not even a message
    EXPECT_EQ(View().topLevelItemCount(), 1);
    EXPECT_EQ(replaceTo.text(), "x");

    for (int i = 0; i < 2; ++i) { // an empty replacement, and the same item twice
        templ.setText(" ^Page \\d+$");
        replaceTo.clear();
        Get<QPushButton>("AddButton").click();
    }
    EXPECT_EQ(Rows(), (std::vector<std::pair<QString, QString>>{
                          {"a", "b"}, {" ^Page \\d+$", ""}, {" ^Page \\d+$", ""}}));
    EXPECT_EQ(Selected(), 2);
    EXPECT_TRUE(templ.text().isEmpty());
    EXPECT_EQ(Saved(), (TStrings{"a", "b", " ^Page \\d+$", "", " ^Page \\d+$", ""}));
    EXPECT_TRUE(Dialogs.Calls.empty());

    // A click on a row copies its item into the edits, to be edited and added again.
    QTreeWidget& view = View();
    // A click on row 0 copies "a" and "b" into the two edits.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualItemRect(view.topLevelItem(0)).center());
    EXPECT_EQ(templ.text(), "a");
    EXPECT_EQ(replaceTo.text(), "b");
}

// Each removal asks a yes/no warning, and No keeps the row. Removing the only row empties the
// preprocessor and disables both remove controls. In a three-row list, removing the last row
// selects the new last row, and removing the first selects the row that moves into its place.
TEST_F(AdvancedDialogTest, RemoveAsksAndSelectsTheNextRow) {
    Open({"only", "one"});
    auto& remove = Get<QAction>("aRemove");
    Dialogs.Buttons = {IDNO};
    remove.trigger();
    EXPECT_EQ(View().topLevelItemCount(), 1);
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Text, "Are you sure you want to remove the selected item?");
    EXPECT_EQ(Dialogs.Calls[0].Style, MB_YESNO | MB_ICONWARNING);

    Dialogs.Buttons = {IDYES};
    remove.trigger();
    EXPECT_EQ(View().topLevelItemCount(), 0);
    EXPECT_EQ(Selected(), -1);
    EXPECT_FALSE(remove.isEnabled());
    EXPECT_FALSE(Get<QPushButton>("RemoveButton").isEnabled());
    EXPECT_TRUE(Form->Preprocessor().Items.empty());

    Open({"1", "a", "2", "b", "3", "c"});
    View().setCurrentItem(View().topLevelItem(2));
    // Two scripted Yes answers, one for each confirmation that follows.
    Dialogs.Buttons = {IDYES, IDYES};
    Get<QAction>("aRemove").trigger(); // the last: the new last row
    EXPECT_EQ(Selected(), 1);
    View().setCurrentItem(View().topLevelItem(0));
    Get<QAction>("aRemove").trigger(); // the first: the row now at its place
    EXPECT_EQ(Rows(), (std::vector<std::pair<QString, QString>>{{"2", "b"}}));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Saved(), (TStrings{"2", "b"}));
}

// A template with a typo is refused where it is typed, with the engine's reason, and stays in
// its edit to be mended; every later import would fail on it otherwise.
TEST_F(AdvancedDialogTest, AddRefusesATemplateThatIsNoRegularExpression) {
    // Three templates the regular expression engine rejects. Each is refused with one error that
    // quotes it, and stays in its focused edit with the replacement text kept; the list and the
    // saved lines stay unchanged.
    Open({"a", "b"});
    auto& templ = Get<QLineEdit>("TemplateEdit");
    auto& replaceTo = Get<QLineEdit>("ReplaceToEdit");
    QApplication::setActiveWindow(Form.get());
    for (const char* broken : {"([a-", "(unclosed", "x{2,1}"}) {
        SCOPED_TRACE(broken);
        Dialogs.Calls.clear();
        templ.setText(broken);
        replaceTo.setText("y");
        Get<QPushButton>("AddButton").click();
        EXPECT_EQ(View().topLevelItemCount(), 1);
        EXPECT_EQ(Saved(), (TStrings{"a", "b"}));
        ASSERT_EQ(Dialogs.Calls.size(), 1u);
        EXPECT_EQ(Dialogs.Calls[0].Style, MB_ICONERROR);
        EXPECT_NE(Dialogs.Calls[0].Text.find(std::string("\"") + broken + "\""), std::string::npos)
            << Dialogs.Calls[0].Text;
        EXPECT_EQ(templ.text(), broken);
        EXPECT_EQ(replaceTo.text(), "y");
        EXPECT_EQ(Form->focusWidget(), &templ);
    }
}
