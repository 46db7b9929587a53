// The dialogs as a keyboard user meets them: each Alt letter reaches one control among those
// that show together, and the edits are wide enough to read what they hold.
#include "QtTestSupport.h"

#include "extract/ExtractImagesFormUnit.h"
#include "settings/AdvanedSettingsFormUnit.h"
#include "settings/FormatterSettings.h"
#include "settings/SettingsFormUnit.h"
#include "shell/FindDialog.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/MainFormUnit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

// The Alt letter of a caption ("Re&place" -> 'p'), or 0.
QChar Mnemonic(const QString& text) {
    // Scans pairs of characters. A doubled && is a literal ampersand and is stepped over, and the
    // loop bound keeps a trailing & from reading past the end. The letter is lowered so that P and
    // p collide; "Save && &Quit" gives 'q'.
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] != '&')
                return text[i + 1].toLower();
            ++i;
        }
    return {};
}

// Returns only captions whose Alt letter Qt acts on: every button's text, a label's text only when
// it has a buddy, and a group box title only when the box is checkable. Any other widget yields an
// empty string and so no letter.
QString Caption(QWidget& widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return label->buddy() ? label->text() : QString(); // only a buddy makes the letter work
    if (auto* group = qobject_cast<QGroupBox*>(&widget))
        return group->isCheckable() ? group->title() : QString();
    return {};
}

// Which controls take each letter among those of root that show together: a page of a tab
// widget is one group with everything outside the tab widget.
void Collect(QWidget& root, std::map<QChar, QStringList>& letters, QWidget* page = nullptr) {
    // Walks one level of children at a time and recurses into each, recording the child's object
    // name under its letter.
    for (QWidget* child : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A tab widget adds its tab captions to the current group, but its pages are not entered
        // here; Duplicates collects each page into its own copy.
        if (auto* tabs = qobject_cast<QTabWidget*>(child)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (QChar c = Mnemonic(tabs->tabText(i)); !c.isNull())
                    letters[c] << "tab " + tabs->tabText(i);
            continue; // the pages are checked one by one
        }
        // Outside a page, stacked widgets are skipped as well, since only one of their pages shows
        // at a time; inside a page they are walked.
        if (page == nullptr && child->inherits("QStackedWidget"))
            continue;
        if (QChar c = Mnemonic(Caption(*child)); !c.isNull())
            letters[c] << child->objectName();
        Collect(*child, letters, page);
    }
}

// Group 0 holds everything outside the tab pages. Each page of every tab widget, nested ones
// included, gets a copy of group 0 plus its own controls. A page control that clashes with an
// outside control is reported, while two pages sharing a letter are not, and a clash inside group
// 0 is reported again for each page.
std::vector<std::string> Duplicates(QWidget& dialog) {
    std::vector<std::map<QChar, QStringList>> groups(1);
    Collect(dialog, groups[0]);
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i) {
            std::map<QChar, QStringList> page = groups[0];
            Collect(*tabs->widget(i), page, tabs->widget(i));
            groups.push_back(page);
        }
    std::vector<std::string> found;
    for (const auto& group : groups)
        for (const auto& [letter, names] : group)
            if (names.size() > 1)
                found.push_back(QString("Alt+%1: %2").arg(letter, names.join(", ")).toStdString());
    return found;
}

// FFolder is declared before FStore, and members are built in that order, so the folder exists
// when FStore takes its path. The destructor clears the global before FStore is destroyed.
class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest() : FStore(FFolder.Path() / "orvane.ini") { FormatterLocalization = &FStore; }
    ~KeyboardTest() override { FormatterLocalization = nullptr; }

    TTempFolder FFolder;
    TFormatterLocalizationStore FStore;
};

} // namespace

TEST_F(KeyboardTest, EveryAltLetterReachesOneControl) {
    TSettingsForm settings;
    TAdvanedSettingsForm advanced;
    TExtractImages extract;
    TFindDialog find(nullptr);
    const std::pair<const char*, QWidget*> dialogs[] = {{"settings", &settings},
                                                        {"advanced settings", &advanced},
                                                        {"extract images", &extract},
                                                        {"find", &find}};
    // Each dialog is shown before its children are walked; the name labels any failure.
    for (const auto& [name, dialog] : dialogs) {
        dialog->show();
        EXPECT_EQ(Duplicates(*dialog), std::vector<std::string>{}) << name;
    }
}

// Letters are checked among the menu bar's own actions and, separately, within each menu directly
// under the bar, so entries of different menus may share a letter.
TEST_F(KeyboardTest, EveryMenuLetterReachesOneCommand) {
    FormatterLocalization = nullptr; // the window brings its own
    TMainFormOptions options;
    options.ProgramFolder = ORVANE_BIN_DIR;
    options.ConfigFolder = FFolder.Path();
    TMainForm form(options);
    const QList<QMenu*> menus = form.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(menus.empty());
    // Applies the same rule as Duplicates, but over action texts. Separators and texts without an
    // & have no letter and are never counted.
    const auto duplicates = [](const QList<QAction*>& actions) {
        std::map<QChar, QStringList> letters;
        for (QAction* action : actions)
            if (QChar c = Mnemonic(action->text()); !c.isNull())
                letters[c] << action->text();
        std::vector<std::string> found;
        for (const auto& [letter, texts] : letters)
            if (texts.size() > 1)
                found.push_back(QString("Alt+%1: %2").arg(letter, texts.join(", ")).toStdString());
        return found;
    };
    EXPECT_EQ(duplicates(form.menuBar()->actions()), std::vector<std::string>{});
    for (QMenu* menu : menus)
        EXPECT_EQ(duplicates(menu->actions()), std::vector<std::string>{})
            << menu->objectName().toStdString();
}

// The built-in pattern is loaded with removal by pattern switched on, so the edit holds it and is
// shown before its width is measured.
TEST_F(KeyboardTest, ThePageNumberPatternIsReadable) {
    TFormatterSettings values;
    values.PageNumberRegexMask = DefaultPageNumberRegexMask;
    values.RemovePageNumbers = true;
    values.UseRegexToRemovePageNumbers = true;
    TSettingsForm settings;
    settings.LoadFromSettings(values);
    settings.show();
    auto& edit = Child<QLineEdit>(settings, "ePageNumberRegExpr");
    // At least the first twenty characters of the built-in pattern show.
    EXPECT_GE(edit.width(),
              edit.fontMetrics().horizontalAdvance(QString(DefaultPageNumberRegexMask).left(20)));
}
