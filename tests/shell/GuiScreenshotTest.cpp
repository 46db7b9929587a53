// Writes pictures of the dialogs and views to the build's screenshots folder, so that a reader
// can look at them. Each test checks only that its picture was written.
#include "QtTestSupport.h"

#include "model/Exam.h"
#include "platform/Lines.h"
#include "extract/ExtractImagesFormUnit.h"
#include "import/SourceFile.h"
#include "settings/AdvanedSettingsFormUnit.h"
#include "settings/FormatterSettings.h"
#include "settings/SettingsFormUnit.h"
#include "shell/AboutFormUnit.h"
#include "shell/FindDialog.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/MainFormUnit.h"
#include "shell/MessageDialog.h"
#include "shell/ProgressBarFormUnit.h"
#include "shell/QtExamTree.h"
#include "shell/QtMRUFileList.h"
#include "shell/QtRichView.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Builds the path of a picture in the screenshots folder and creates that folder first.
// create_directories does nothing if the folder is already there, so every call can make it.
fs::path ShotFile(const char* name) {
    const fs::path folder = ORVANE_SCREENSHOT_DIR;
    fs::create_directories(folder);
    return folder / name;
}

// Processing pending events first lets the widget finish layout and painting before it is grabbed.
// The result is true only when the PNG was written and the file is not empty.
bool Save(QWidget& widget, const char* name) {
    QApplication::processEvents();
    const fs::path file = ShotFile(name);
    return widget.grab().save(QString::fromStdString(file.string()), "PNG") && fs::file_size(file) > 0;
}

class ScreenshotTest : public ::testing::Test {
protected:
    // The store is made before it becomes the global FormatterLocalization, so the dialogs built
    // in the tests find their localized texts through it.
    void SetUp() override {
        FStore = std::make_unique<TFormatterLocalizationStore>(FFolder.Path() / "orvane.ini");
        FormatterLocalization = FStore.get();
        // The dialogs below take this window as parent, so it is shown with a fixed geometry
        // before any of them is created.
        FMainWindow.setGeometry(100, 100, 691, 511);
        FMainWindow.show();
    }
    // The global pointer is cleared here because FStore is destroyed after TearDown, and the
    // global must not point at a freed store.
    void TearDown() override { FormatterLocalization = nullptr; }

    TTempFolder FFolder;
    std::unique_ptr<TFormatterLocalizationStore> FStore;
    QWidget FMainWindow;
};

} // namespace

TEST_F(ScreenshotTest, Dialogs) {
    TAboutForm about(&FMainWindow);
    about.show();
    EXPECT_TRUE(Save(about, "about.png"));

    TProgressBarForm progress(&FMainWindow);
    progress.SetPosition(40);
    progress.show();
    EXPECT_TRUE(Save(progress, "progress.png"));

    TFindDialog find(&FMainWindow);
    find.SetFindText("chmod");
    find.show();
    EXPECT_TRUE(Save(find, "find.png"));

    // AskYesNoCancel blocks in its own modal loop. The zero-delay timer fires inside that loop,
    // grabs the box that is now the active modal widget, and clicks Cancel so the call returns.
    bool saved = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        saved = Save(*box, "message-box.png");
        box->button(QMessageBox::Cancel)->click();
    });
    AskYesNoCancel(&FMainWindow, LocalizedText("MSG_SAVE_CHANGES"));
    EXPECT_TRUE(saved);
}

TEST_F(ScreenshotTest, TreeViewsAndRecentFiles) {
    TFormatterSettings settings;
    settings.QuestionNumberFormats = DefaultQuestionNumberFormats();
    TExam exam;
    exam.Settings = &settings;
    exam.LoadFromFile(fs::path(ORVANE_FIXTURES) / ".." / ".." / "samples" / "exam.txt");

    QSplitter window;
    auto* treeWidget = new QTreeWidget(&window);
    auto* right = new QSplitter(Qt::Vertical, &window);
    auto* view = new TRichView(right);
    auto* source = new TRichView(right);
    TQtExamTree tree(*treeWidget);
    // With no node, both views are just cleared and formatted. A node without data of its own
    // shows the exam description instead. A node with text renders it into the upper view and puts
    // one paragraph per source line into the lower view.
    tree.SetOnSelectionChange([&](IExamTree::TNode node) {
        view->Clear();
        source->Clear();
        TTextArea* area = node ? tree.Data(node) : nullptr;
        if (!area && node)
            area = exam.Description();
        if (area) {
            area->Render(exam.RegExpr(), view->Document(), true);
            for (const std::string& line : area->SourceText())
                source->Document().AddText(line, TextStyleNormal, true);
        }
        view->Format();
        source->Format();
    });
    exam.FillTree(tree);
    // Setting the current item fires the selection handler, so both views hold the second child of
    // the first top-level item before the window is shown.
    treeWidget->setCurrentItem(treeWidget->topLevelItem(0)->child(1));
    window.setSizes({200, 491});
    right->setSizes({271, 240});
    window.resize(691, 511);
    window.show();
    // The search starts from the caret and selects the first match, so the picture shows a
    // highlighted word.
    view->SearchText("execute", soDown);
    EXPECT_TRUE(Save(window, "tree-and-views.png"));

    QMenu menu;
    // Each "-" entry becomes a separator and every other entry becomes an action. The conditional
    // runs only one of its two branches.
    for (const char* text :
         {"&Import...", "Save &As...", "&Close", "-", "&Refresh", "-", "&Settings...", "-", "E&xit"})
        text[0] == '-' ? menu.addSeparator() : menu.addAction(text);
    TMRUFileList recent;
    recent.AttachToMenu(&menu, menu.actions().back());
    recent.AddItem("/home/user/exams/linux/administration/2024/spring/practice exam.pdf");
    recent.AddItem("/home/user/notes.txt");
    menu.show();
    EXPECT_TRUE(Save(menu, "file-menu.png"));
}

TEST_F(ScreenshotTest, MainWindowWithTheSampleAndTheSettingsDialogs) {
    FormatterLocalization = nullptr; // the window brings its own
    TMainFormOptions options;
    options.ProgramFolder = ORVANE_BIN_DIR;
    options.ConfigFolder = FFolder.Path();
    TMainForm form(options);
    form.show();
    // WaitUntil polls until the welcome label is visible, so the first picture is taken after the
    // window has set itself up.
    ASSERT_TRUE(WaitUntil([&] { return form.WelcomeLabel()->isVisible(); }));
    EXPECT_TRUE(Save(form, "welcome.png"));
    form.ImportFile(fs::path(ORVANE_FIXTURES) / ".." / ".." / "samples" / "exam.txt");
    // The import is only finished once the source file is opened and no longer busy, and the tree
    // is filled only after that.
    ASSERT_TRUE(WaitUntil([&] { return form.SourceFile().Opened() && !form.SourceFile().Busy(); }));
    auto* tree = form.findChild<QTreeWidget*>("ExamTree");
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    EXPECT_TRUE(Save(form, "main-window.png"));

    TSettingsForm settings(&form);
    settings.LoadFromSettings(form.Settings());
    settings.show();
    EXPECT_TRUE(Save(settings, "settings-import.png"));
    // Index 1 switches to the second tab page, so the second settings picture shows that page.
    settings.findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
    EXPECT_TRUE(Save(settings, "settings-export.png"));

    TAdvanedSettingsForm advanced(&settings);
    advanced.Preprocessor().LoadFromStrings({"Q\\. ?(\\d+)", "QUESTION $1", "&nbsp;", " "});
    advanced.show();
    EXPECT_TRUE(Save(advanced, "advanced-settings.png"));

    TExtractImages extract;
    extract.show();
    EXPECT_TRUE(Save(extract, "extract-images.png"));
}
