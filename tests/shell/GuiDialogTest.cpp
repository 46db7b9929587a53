// The dialogs and message boxes of the desktop program, headless.
#include "QtTestSupport.h"

#include "model/TextArea.h"
#include "shell/AboutFormUnit.h"
#include "shell/BrowseForFolderDialog.h"
#include "shell/FindDialog.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/MessageDialog.h"
#include "shell/ProgressBarFormUnit.h"
#include "shell/QtRoutines.h"
#include "shell/Routines.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The program-wide store for one test, read from a configuration folder of the test's own.
class TLocalizationScope {
public:
    explicit TLocalizationScope(const fs::path& folder)
        : FStore(std::make_unique<TFormatterLocalizationStore>(folder / "orvane.ini")) {
        FormatterLocalization = FStore.get();
    }
    ~TLocalizationScope() { FormatterLocalization = nullptr; }

private:
    std::unique_ptr<TFormatterLocalizationStore> FStore;
};

} // namespace

// Each helper passes the fixed caption, the text unchanged (quotes included) and its own style
// number to the dialog service, and returns whatever button the service answers; TScriptedDialogs
// records every call and hands out one scripted answer.
TEST(MessageDialogTest, EachBoxAsksTheServiceWithItsStyleAndReturnsTheButton) {
    struct TCase {
        int (*Show)(QWidget*, const std::string&);
        unsigned Style;
        int Answer;
    };
    // AskYesNoCancel appears twice so that both a cancel answer and a yes answer are shown passing
    // straight through to the caller.
    const TCase cases[] = {
        {AskYesNoCancel, 0x33, IDCANCEL}, {AskYesNoCancel, 0x33, IDYES}, {AskYesNo, 0x34, IDNO},
        {ShowError, 0x10, IDOK},          {ShowWarning, 0x30, IDOK},     {ShowInformation, 0x40, IDOK},
    };
    QWidget owner;
    for (const TCase& c : cases) {
        // A fresh TScriptedDialogs for each case keeps Calls at exactly one entry and the scripted
        // buttons at one answer.
        TScriptedDialogs dialogs;
        dialogs.Buttons.push_back(c.Answer);
        EXPECT_EQ(c.Show(&owner, "Cannot find \"abc."), c.Answer);
        ASSERT_EQ(dialogs.Calls.size(), 1u);
        EXPECT_EQ(dialogs.Calls[0].Caption, "Orvane");
        EXPECT_EQ(dialogs.Calls[0].Text, "Cannot find \"abc.");
        EXPECT_EQ(dialogs.Calls[0].Style, c.Style);
        EXPECT_EQ(dialogs.Calls[0].Owner, &owner);
    }
}

// MessageBoxPosition centres the box over the owner rectangle, then clamps its top-left into the
// work area with a 10-pixel margin. In case one, x = 100 + (400 - 200) / 2 = 200 and y = 100 +
// (300 - 100) / 2 = 200. In case three the centred x of 1900 is clamped to 1920 - 10 - 200 = 1710.
// Case four likewise gives y = 1040 - 10 - 100 = 930.
TEST(MessageDialogTest, PlacementCentresOverTheOwnerAndKeepsTenPixelsInside) {
    struct TCase {
        QRect Owner;
        QSize Box;
        QPoint Expected;
    };
    const QSize workArea(1920, 1040);
    // The last two cases both land on (10, 10). The top-left margin wins even when the box is too
    // big to also keep the far margin.
    const TCase cases[] = {
        {{100, 100, 400, 300}, {200, 100}, {200, 200}},   // centred
        {{0, 0, 401, 301}, {201, 101}, {101, 101}},       // div truncates: right - 200 - 100
        {{1800, 100, 400, 300}, {200, 100}, {1710, 200}}, // owner beyond the right edge
        {{100, 900, 400, 300}, {200, 100}, {200, 930}},   // and beyond the bottom edge
        {{-500, -400, 400, 300}, {200, 100}, {10, 10}},   // beyond the top-left corner
        {{100, 100, 400, 300}, {2000, 1200}, {10, 10}},   // larger than the work area
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MessageBoxPosition(c.Owner, c.Box, workArea), c.Expected)
            << c.Owner.x() << "," << c.Owner.y() << " " << c.Box.width();
}

// Runs the Qt-backed service for real. Each style number decides the icon and the buttons, and
// each pressed button, or Escape, comes back as an ID constant.
TEST(MessageDialogTest, TheQtBoxShowsCaptionIconButtonsPlacesItselfAndMapsTheAnswer) {
    struct TCase {
        unsigned Style;
        QMessageBox::StandardButton Press; // NoButton: Escape
        QMessageBox::Icon Icon;
        int Expected;
    };
    // Escape yields IDCANCEL with three buttons but IDOK with the single button of 0x40, because a
    // box with one button takes Escape as that button.
    const TCase cases[] = {
        {0x33, QMessageBox::Yes, QMessageBox::Warning, IDYES},
        {0x33, QMessageBox::No, QMessageBox::Warning, IDNO},
        {0x33, QMessageBox::NoButton, QMessageBox::Warning, IDCANCEL},
        {0x34, QMessageBox::No, QMessageBox::Warning, IDNO},
        {0x10, QMessageBox::Ok, QMessageBox::Critical, IDOK},
        {0x40, QMessageBox::NoButton, QMessageBox::Information, IDOK},
    };
    QWidget owner;
    owner.setGeometry(300, 200, 600, 400);
    // The owner is shown so that its frameGeometry is a placed window that the box can centre
    // over.
    owner.show();
    for (const TCase& c : cases) {
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttonCount = 0;
        QPoint position, expected;
        // ShowMessage waits in the box's modal loop, so the checks run from a zero-delay timer
        // that fires inside that loop. It reads the active modal widget and then closes it with
        // the scripted button or with Escape.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            icon = box->icon();
            buttonCount = static_cast<int>(box->buttons().size());
            position = box->frameGeometry().topLeft();
            // The expected position is recomputed from the box's actual frame size and its
            // screen's work area, since those depend on the platform style and fonts.
            expected = MessageBoxPosition(owner.frameGeometry(), box->frameGeometry().size(),
                                          box->screen()->availableGeometry().size());
            if (c.Press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.Press)->click();
        });
        EXPECT_EQ(DialogService().ShowMessage(&owner, "Do you want to save the imported questions?", "Orvane",
                                              c.Style),
                  c.Expected);
        EXPECT_EQ(title, "Orvane");
        EXPECT_EQ(icon, c.Icon);
        // The expected count comes from the low four bits of the style. 0x33 & 0x0F = 3 gives
        // three buttons, 0x34 & 0x0F = 4 gives two, and 0x10 or 0x40 give one.
        EXPECT_EQ(buttonCount, (c.Style & 0x0F) == 0x03 ? 3 : (c.Style & 0x0F) == 0x04 ? 2 : 1);
        EXPECT_EQ(position, expected);
    }
}

// QtNameFilters keeps the description half of each description|patterns pair and turns its
// semicolons into spaces. The pattern halves are dropped, so two pairs give two Qt filters.
TEST(FileDialogTest, FiltersBecomeQtFiltersAndMatchBothLetterCases) {
    EXPECT_EQ(QtNameFilters("All Supported Types (*.txt;*.pdf)|*.txt;*.pdf|PDF Files (*.pdf)|*.pdf"),
              QStringList({"All Supported Types (*.txt *.pdf)", "PDF Files (*.pdf)"}));

    TTempFolder folder;
    // Upper-, mixed- and lower-case extensions plus one unmatched type, to show that the filter
    // match ignores letter case.
    for (const char* name : {"EXAM.PDF", "notes.TXT", "plain.txt", "letter.doc"})
        std::ofstream(folder.Path() / name) << "x";
    // The dialog the program shows, not shown modally here: what its list offers.
    QFileDialog dialog;
    // Only the non-native dialog has its own QFileSystemModel child that can be found and
    // inspected.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(QtNameFilters("All Supported Types (*.txt;*.pdf)|*.txt;*.pdf"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The spy is created before setDirectory so that a directoryLoaded emitted by the load cannot
    // be missed.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.setDirectory(QString::fromStdString(folder.Path().string()));
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return loaded.count() > 0; }));
    QTest::qWait(50);
    QStringList offered;
    const QModelIndex root = model->index(QString::fromStdString(folder.Path().string()));
    for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex index = model->index(r, 0, root);
        // Files that fail the name filter can stay in the model as disabled rows, so only enabled
        // rows count as offered.
        if (model->flags(index) & Qt::ItemIsEnabled)
            offered << model->fileName(index);
    }
    // Sorting removes any dependence on the model's row order.
    offered.sort();
    EXPECT_EQ(offered, QStringList({"EXAM.PDF", "notes.TXT", "plain.txt"}));
}

// WithFilterExtension appends the chosen filter's extension unless the name already ends in an
// extension that some filter offers, compared without case. Neither .v2_formatted nor .doc is
// offered, so .rtf is appended after them; .TXT and .rtf stay whichever filter is chosen.
TEST(FileDialogTest, ASaveNameOfNoOfferedTypeGetsTheChosenFiltersExtension) {
    const QStringList filters = QtNameFilters("RTF Files with Images (*.rtf)|*.rtf|Text Files (*.txt)|*.txt");
    const struct {
        const char* Chosen;
        const char* Extension;
        const char* Expected;
    } cases[] = {
        {"/d/exam.v2_formatted", "rtf", "/d/exam.v2_formatted.rtf"},
        {"/d/exam", "txt", "/d/exam.txt"},
        {"/d/exam.TXT", "rtf", "/d/exam.TXT"}, // an offered type, in any case, stays
        {"/d/exam.rtf", "txt", "/d/exam.rtf"},
        {"/d/letter.doc", "rtf", "/d/letter.doc.rtf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFilterExtension(c.Chosen, filters, c.Extension), fs::path(c.Expected)) << c.Chosen;

    // The real dialog, accepting the name the main window proposes for "exam.v2.txt".
    TTempFolder folder;
    // The request carries the same filter string with rtf as the default extension. The proposed
    // name has no offered extension, so the accepted save path gains .rtf.
    TFileDialogRequest request;
    request.Filter = "RTF Files with Images (*.rtf)|*.rtf|Text Files (*.txt)|*.txt";
    request.DefaultExt = "rtf";
    request.InitialFolder = folder.Path();
    request.InitialFileName = "exam.v2_formatted";
    // WhenModalOpens accepts the dialog as soon as it opens, so the initial folder and name come
    // back as proposed, plus the extension.
    WhenModalOpens([](QWidget& dialog) { static_cast<QDialog&>(dialog).accept(); });
    TQtDialogService service;
    EXPECT_EQ(service.GetSaveFileName(nullptr, request), folder.Path() / "exam.v2_formatted.rtf");
}

// BrowseForFolder hands its caption and start folder to the dialog service. Once the one scripted
// path is used up, the second call gets no answer and returns an empty path.
TEST(FileDialogTest, TheFolderPickerGoesThroughTheService) {
    TScriptedDialogs dialogs;
    dialogs.Paths.push_back("/data/images");
    QWidget owner;
    EXPECT_EQ(BrowseForFolder(&owner, "Destination", "/home/user"), fs::path("/data/images"));
    EXPECT_EQ(BrowseForFolder(&owner, "Destination", "/home/user"), fs::path()); // cancelled
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    EXPECT_EQ(dialogs.Calls[0].Kind, "folder");
    EXPECT_EQ(dialogs.Calls[0].Text, "Destination");
    EXPECT_EQ(dialogs.Calls[0].InitialFolder, fs::path("/home/user"));
}

// The About form reads its texts through the scoped store, here from the temporary folder, and has
// a fixed size of 430 by 140.
TEST(AboutFormTest, TitleEscapeAndTheLink) {
    TTempFolder folder;
    TLocalizationScope localization(folder.Path());
    QWidget mainWindow;
    mainWindow.setGeometry(200, 150, 700, 500);
    mainWindow.show();
    TAboutForm about(&mainWindow);
    EXPECT_EQ(about.ApplicationTitle()->text(), "Orvane 3.0");
    EXPECT_EQ(about.windowTitle(), "About Orvane");
    EXPECT_EQ(about.size(), QSize(430, 140));

    // The link: ShellOpen with the page's address; a failure is reported as BROWSER_ERROR.
    std::vector<std::string> opened;
    bool opens = true;
    // The shell-open hook records each target and reports success or failure from opens, so both
    // outcomes of the link are driven without a browser.
    SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return opens;
    });
    TScriptedDialogs dialogs;
    // open() shows the form window-modally and returns at once, so the clicks below can be sent
    // from the test itself.
    about.open();
    QTest::mouseClick(about.LinkLabel(), Qt::LeftButton);
    // The second click fails. This gives exactly one error box, owned by the About form and with
    // the 0x10 style that the first test pairs with ShowError.
    opens = false;
    QTest::mouseClick(about.LinkLabel(), Qt::LeftButton);
    // Resetting the hook keeps later code from calling a lambda that refers to these locals.
    SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>(2, ProductWebPage));
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Text, "Could not start your Internet browser.");
    EXPECT_EQ(dialogs.Calls[0].Style, 0x10u);
    EXPECT_EQ(dialogs.Calls[0].Owner, &about);

    EXPECT_EQ(about.pos(), CenteredOver(mainWindow.frameGeometry(), about.frameGeometry().size()));
    // Escape hides the form but leaves its result Accepted, not the Rejected that a plain QDialog
    // gives on Escape.
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The progress form is a non-modal, always-on-top window with no close button and a range of 0 to
// 100, centred over its owner.
TEST(ProgressBarFormTest, StaysOnTopCannotBeClosedAndIsLocalized) {
    TTempFolder folder;
    TLocalizationScope localization(folder.Path());
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 691, 511);
    mainWindow.show();
    TProgressBarForm progress(&mainWindow);
    progress.show();
    EXPECT_EQ(progress.windowTitle(), "Processing...");
    EXPECT_TRUE(progress.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(progress.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(progress.isModal());
    EXPECT_EQ(progress.ProgressBar()->minimum(), 0);
    EXPECT_EQ(progress.ProgressBar()->maximum(), 100);
    EXPECT_EQ(progress.pos(), CenteredOver(mainWindow.frameGeometry(), progress.frameGeometry().size()));

    // close() returns false when the close event is refused, and Escape is swallowed too, so the
    // form stays visible.
    EXPECT_FALSE(progress.close()); // Alt+F4 and the window manager's close come here
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.isVisible());
    progress.SetPosition(42);
    EXPECT_EQ(progress.Position(), 42);
}

// The Find dialog starts with only soDown set. It reports each search through FindRequested with
// the text and the option flags, and keeps Find Next disabled while the text is empty.
TEST(FindDialogTest, OptionsAndFindRequests) {
    QWidget mainWindow;
    mainWindow.setGeometry(50, 80, 800, 600);
    mainWindow.show();
    TFindDialog find(&mainWindow);
    EXPECT_EQ(find.Options(), soDown); // down, case and whole word off
    EXPECT_FALSE(find.isModal());
    find.show();
    EXPECT_EQ(find.pos(), CenteredOver(mainWindow.frameGeometry(), find.frameGeometry().size()));

    QSignalSpy requests(&find, &TFindDialog::FindRequested);
    auto* findNext = find.findChild<QPushButton*>("FindNextButton");
    ASSERT_NE(findNext, nullptr);
    EXPECT_FALSE(findNext->isEnabled()); // nothing to find yet

    QTest::keyClicks(find.findChild<QLineEdit*>("FindText"), "Linux");
    find.findChild<QCheckBox*>("chbMatchCase")->setChecked(true);
    find.findChild<QCheckBox*>("chbWholeWord")->setChecked(true);
    // Choosing Up clears soDown, so the request carries soMatchCase | soWholeWord and no direction
    // flag.
    find.findChild<QRadioButton*>("rbUp")->setChecked(true);
    findNext->click();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests[0][0].toString(), "Linux");
    EXPECT_EQ(requests[0][1].toInt(), soMatchCase | soWholeWord);

    // SetOptions sets the check boxes and radio buttons from the flags. Return in the edit then
    // presses the default Find Next button with those flags.
    find.SetOptions(soDown | soWholeWord);
    EXPECT_EQ(find.Options(), soDown | soWholeWord);
    QTest::keyClick(find.findChild<QLineEdit*>("FindText"), Qt::Key_Return); // the default button
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests[1][1].toInt(), soDown | soWholeWord);

    // Cancel hides the non-modal dialog.
    find.findChild<QPushButton*>("FindCancelButton")->click();
    EXPECT_FALSE(find.isVisible());
}
