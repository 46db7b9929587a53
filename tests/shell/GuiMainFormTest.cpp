// The main window driven as a user would, on the offscreen platform: every message box and
// file dialog goes through the scripted dialog service, the workers are the real ones, PDF
// files go through our pdftohtml.
#include "QtTestSupport.h"

#include "import/SourceFile.h"
#include "model/Exam.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Lines.h"
#include "settings/FormatterSettings.h"
#include "extract/ExtractImagesFormUnit.h"
#include "settings/SettingsFormUnit.h"
#include "shell/AboutFormUnit.h"
#include "shell/FindDialog.h"
#include "shell/Routines.h"
#include "shell/MainFormUnit.h"
#include "shell/MessageDialog.h"
#include "shell/QtExamTree.h"
#include "shell/QtMRUFileList.h"
#include "shell/ProgressBarFormUnit.h"
#include "shell/QtRichView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Three questions, the second without choices or answer; "alpha" in the second and third.
const std::string ExamText = ReadFile(fs::path(ORVANE_FIXTURES) / "model" / "three-questions.txt");

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The work folder of PDF imports and the configuration live in this test's folder.
        for (const char* name : {"temp", "TEMP", "TMPDIR"})
            SetEnvironment(name, (FFolder.Path() / "temp").string());
        fs::create_directories(FFolder.Path() / "temp");
        fs::create_directories(FFolder.Path() / "config");
        FExam = FFolder.Path() / "exam.txt";
        WriteFile(FExam, ExamText);
    }
    void TearDown() override {
        FForm.reset();
        // The next test's folder is made under the original temporary folder, not in this one.
        for (const auto& [name, value] : FSavedEnvironment)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }

    // Sets a variable for this test only.
    void SetEnvironment(const std::string& name, const std::string& value) {
        if (!FSavedEnvironment.count(name)) {
            const char* old = std::getenv(name.c_str());
            FSavedEnvironment[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    TMainForm& Open(fs::path programFolder = ORVANE_BIN_DIR, QStringList arguments = {}) {
        TMainFormOptions options;
        options.ProgramFolder = std::move(programFolder);
        options.ConfigFolder = FFolder.Path() / "config";
        options.Arguments = std::move(arguments);
        FForm = std::make_unique<TMainForm>(options);
        FForm->show();
        // The first activation runs once the window is up.
        QApplication::processEvents();
        QApplication::processEvents();
        return *FForm;
    }

    // Imports and waits until the worker's end has been handled.
    bool Import(const fs::path& file) {
        FForm->ImportFile(file);
        return WaitIdle();
    }
    bool WaitIdle() {
        return WaitUntil([this] { return !FForm->SourceFile().Busy(); });
    }

    QTreeWidget& Tree() const { return *FForm->findChild<QTreeWidget*>("ExamTree"); }
    QTreeWidgetItem* Question(int index) const { return Tree().topLevelItem(0)->child(index); }
    TTextArea* Data(QTreeWidgetItem* item) const {
        return TQtExamTree::ItemData(item);
    }
    std::string ViewText(TRichView* view) const { return view->Document().PlainText(); }
    std::vector<TScriptedDialogs::TCall> Messages() const {
        std::vector<TScriptedDialogs::TCall> messages;
        for (const auto& call : FDialogs.Calls)
            if (call.Kind == "message")
                messages.push_back(call);
        return messages;
    }

    std::map<std::string, std::optional<std::string>> FSavedEnvironment;
    TTempFolder FFolder;
    TScriptedDialogs FDialogs;
    fs::path FExam;
    std::unique_ptr<TMainForm> FForm;
};

TEST_F(MainFormTest, ATextImportShowsTreeViewsTitleAndPattern) {
    TMainForm& form = Open();
    EXPECT_EQ(form.windowTitle(), "Orvane");
    EXPECT_FALSE(Tree().isVisible());
    ASSERT_TRUE(Import(FExam));

    const TSourceFile& source = form.SourceFile();
    EXPECT_TRUE(source.Opened());
    EXPECT_TRUE(source.Modified());
    EXPECT_EQ(form.ProgressForm(), nullptr);
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    QTreeWidgetItem* root = Tree().topLevelItem(0);
    EXPECT_EQ(root->text(0), "Exam");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Question(k)->text(0), QString("Question %1").arg(k + 1));
        // Only the question without choices and answer is drawn in red.
        EXPECT_EQ(TQtExamTree::DrawnRed(Data(Question(k))), k == 1) << k;
    }
    EXPECT_EQ(Tree().currentItem(), root);
    EXPECT_TRUE(Tree().isVisible());
    EXPECT_TRUE(Tree().isEnabled());
    EXPECT_NE(ViewText(form.RichView()).find("Sample exam"), std::string::npos);
    EXPECT_NE(ViewText(form.OriginalTextRichView()).find("Read every question carefully."),
              std::string::npos);
    EXPECT_EQ(form.windowTitle(), "Orvane - exam.txt");
    ASSERT_NE(source.Exam(), nullptr);
    EXPECT_FALSE(source.Exam()->QuestionNumberPattern().empty());
    // The status bar names the pattern and what the style recognition found.
    EXPECT_FALSE(source.Exam()->RecognisedStyle().empty());
    EXPECT_EQ(form.StatusPanel()->text().toStdString(),
              source.Exam()->QuestionNumberPattern() + ", style: " + source.Exam()->RecognisedStyle());
    ASSERT_EQ(form.MRUList().Items().size(), 1u);
    EXPECT_EQ(form.MRUList().Items()[0], FExam);
    EXPECT_TRUE(Messages().empty());

    // Selecting a question shows it, and its source text below.
    Tree().setCurrentItem(Question(2));
    EXPECT_NE(ViewText(form.RichView()).find("Which one is a shell like alpha?"), std::string::npos);
    EXPECT_NE(ViewText(form.OriginalTextRichView()).find("B. vim"), std::string::npos);
    EXPECT_EQ(ViewText(form.OriginalTextRichView()).find("Sample exam"), std::string::npos);
}

TEST_F(MainFormTest, APdfWithACapitalExtensionIsConvertedAndShown) {
    const fs::path pdf = FFolder.Path() / "PICTURES.PDF";
    fs::copy_file(fs::path(ORVANE_FIXTURES) / "pdf" / "pictures.pdf", pdf);
    TMainForm& form = Open();
    ASSERT_TRUE(form.PdfToHtmlPresent());
    ASSERT_TRUE(Import(pdf));

    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(form.SourceFile().Opened());
    EXPECT_EQ(form.windowTitle(), "Orvane - PICTURES.PDF");
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    ASSERT_EQ(Tree().topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(Question(1)->text(0), "Question 2");
    EXPECT_EQ(Tree().currentItem(), Tree().topLevelItem(0));
    EXPECT_NE(ViewText(form.RichView()).find("Sample Exam Guide"), std::string::npos);
    // The tree is enabled by the time the views show after a PDF import, so it takes the focus.
    EXPECT_EQ(form.focusWidget(), &Tree());
    const fs::path work = FFolder.Path() / "temp" / ("orvane_temp-" + std::to_string(::geteuid()));
    EXPECT_TRUE(fs::exists(work / "PICTURES_plain.txt"));

    // The first question holds the PDF's picture, shown from the work folder.
    Tree().setCurrentItem(Question(0));
    bool picture = false;
    for (const TParagraph& paragraph : form.RichView()->Document().Paragraphs())
        for (const TItem& item : paragraph.Items)
            picture |= std::holds_alternative<TPicture>(item);
    EXPECT_TRUE(picture);

    // The work folder goes with the program.
    FForm.reset();
    EXPECT_FALSE(fs::exists(work));
}

// A dump in another script: the status bar names its page, and the views, the copy and Find
// work in its own letters.
TEST_F(MainFormTest, ADumpInAnotherScriptIsShownCopiedAndFoundInItsLetters) {
    TMainForm& form = Open();
    const fs::path greek = FFolder.Path() / "greek.txt";
    fs::copy_file(fs::path(ORVANE_FIXTURES) / "codepages" / "greek.txt", greek);
    ASSERT_TRUE(Import(greek));
    const TSourceFile& source = form.SourceFile();
    ASSERT_NE(source.Exam(), nullptr);
    EXPECT_EQ(source.Exam()->CodePage(), 1253);
    EXPECT_TRUE(form.StatusPanel()->text().endsWith(", code page: Windows-1253")) << form.StatusPanel()->text().toStdString();

    Tree().setCurrentItem(Question(1));
    const QString answer = QString::fromUtf8("\u0395\u03AF\u03BA\u03BF\u03C3\u03B9 \u03C4\u03AD\u03C3\u03C3\u03B5\u03C1\u03B1");
    EXPECT_TRUE(form.RichView()->toPlainText().contains(answer));
    EXPECT_TRUE(form.OriginalTextRichView()->toPlainText().contains(answer));
    form.RichView()->selectAll();
    form.RichView()->CopySelection();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->text().contains(answer));
    EXPECT_TRUE(data->data("text/rtf").contains("\\u917")); // the capital epsilon

    // Found in any letter case, in the first question that holds it.
    Tree().setCurrentItem(Tree().topLevelItem(0));
    TFindDialog& find = form.FindDialog();
    find.SetFindText(QString::fromUtf8("\u03B1\u03B8\u03AE\u03BD\u03B1")); // lower case
    find.SetOptions(soDown);
    form.DoFind();
    EXPECT_EQ(Tree().currentItem(), Question(0));
    EXPECT_EQ(QString::fromStdU16String(ToUtf16(form.RichView()->SelectedText(), 1253)),
              QString::fromUtf8("\u0391\u03B8\u03AE\u03BD\u03B1"));
    EXPECT_TRUE(Messages().empty());

    // The recognised style quotes the dump's own labels in the status bar, in their letters.
    const fs::path russian = FFolder.Path() / "russian.txt";
    WriteFile(russian, "\u0412\u043E\u043F\u0440\u043E\u0441 1\r\n\u0427\u0442\u043E?\r\nA. \u0434\u0430\r\n"
                       "B. \u043D\u0435\u0442\r\n\u041E\u0442\u0432\u0435\u0442: A\r\n");
    FDialogs.Buttons = {IDNO}; // the Greek questions need not be saved
    ASSERT_TRUE(Import(russian));
    EXPECT_TRUE(form.StatusPanel()->text().contains(
        QString::fromUtf8("style: \u0412\u043E\u043F\u0440\u043E\u0441 n / A. / \u041E\u0442\u0432\u0435\u0442:, "
                          "code page: Windows-1251")))
        << form.StatusPanel()->text().toStdString();
}

TEST_F(MainFormTest, FindGoesFromQuestionToQuestionBothWays) {
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    TFindDialog& find = form.FindDialog();
    form.Action("aEditFind")->trigger();
    EXPECT_TRUE(find.isVisible());
    find.SetFindText("alpha");
    find.SetOptions(soDown);

    form.DoFind(); // not in the description: the next question that holds it
    EXPECT_EQ(Tree().currentItem(), Question(1));
    EXPECT_EQ(form.RichView()->SelectedText(), "alpha");
    form.Action("aFindNext")->trigger(); // F3: no more in question 2, on to question 3
    EXPECT_EQ(Tree().currentItem(), Question(2));
    EXPECT_EQ(form.RichView()->SelectedText(), "alpha");
    EXPECT_TRUE(Messages().empty());

    form.DoFind(); // nothing after question 3
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, "Cannot find \"alpha.");
    EXPECT_EQ(Messages()[0].Caption, "Orvane");
    EXPECT_EQ(Messages()[0].Style, MB_ICONINFORMATION);
    EXPECT_EQ(Tree().currentItem(), Question(2));

    find.SetOptions(0); // upwards, whole word off, case off
    form.DoFind();
    EXPECT_EQ(Tree().currentItem(), Question(1));
    EXPECT_EQ(form.RichView()->SelectedText(), "alpha");

    // Match case: "ALPHA" is nowhere.
    find.SetFindText("ALPHA");
    find.SetOptions(soDown | soMatchCase);
    form.DoFind();
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Tree().currentItem(), Question(1));

    // F3 without a text only opens the dialog.
    find.hide();
    find.SetFindText("");
    form.Action("aFindNext")->trigger();
    EXPECT_TRUE(find.isVisible());
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(MainFormTest, SaveAsWritesTextAndRtfAndStartsTheDesigner) {
    // A designer that writes down how it was started.
    const fs::path designer = FFolder.Path() / "designer with blank";
    const fs::path arguments = FFolder.Path() / "designer-arguments.txt";
    WriteFile(designer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments.string() + "'\n");
    fs::permissions(designer, fs::perms::owner_all);

    struct TCase {
        const char* Name;
        const char* Expected; // the file's start
        int Numbering;
        const char* Switch; // the designer's last argument
    } cases[] = {
        {"out.txt", "Sample exam", 2, "/nf2"},
        {"OUT.RTF", "{\\rtf1", 0, "/id"},
    };
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    form.Settings().LaunchDesignerAfterSaving = true;
    form.Settings().DesignerExeLocation = designer.string();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        form.Settings().ExportNumberingFormat = static_cast<std::uint8_t>(c.Numbering);
        const fs::path target = FFolder.Path() / "saved" / c.Name;
        fs::create_directories(target.parent_path());
        fs::remove(arguments);
        FDialogs.Paths.push_back(target);
        form.Action("aFileSaveAs")->trigger();
        ASSERT_TRUE(WaitIdle());

        const TScriptedDialogs::TCall& call = FDialogs.Calls.back();
        EXPECT_EQ(call.Kind, "save");
        EXPECT_EQ(
            call.Request.Filter,
            "RTF Files with Images (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|"
            "Moodle XML Files with Images (*.xml)|*.xml|Moodle GIFT Files (*.gift)|*.gift|"
            "Moodle Aiken Files (*.aiken)|*.aiken|QTI 1.2 Packages for Canvas, with Images (*.zip)|*.zip");
        EXPECT_EQ(call.Request.FilterIndex, 1);
        EXPECT_EQ(call.Request.DefaultExt, "rtf");
        EXPECT_EQ(call.Request.InitialFileName, "exam_formatted");
        EXPECT_EQ(call.Request.InitialFolder, FFolder.Path());
        EXPECT_EQ(ReadFile(target).rfind(c.Expected, 0), 0u);
        EXPECT_FALSE(form.SourceFile().Modified());
        EXPECT_TRUE(Messages().empty());
        ASSERT_TRUE(WaitUntil(
            [&] { return fs::exists(arguments) && ReadFile(arguments).find(c.Switch) != std::string::npos; }));
        std::string expected = "/i:" + target.string() + "\n/id\n";
        if (c.Numbering)
            expected += std::string(c.Switch) + "\n";
        EXPECT_EQ(ReadFile(arguments), expected);
    }
    // Any other name saves nothing and starts no worker.
    FDialogs.Paths.push_back(FFolder.Path() / "saved" / "out.doc");
    EXPECT_TRUE(form.SaveFileAs());
    EXPECT_FALSE(form.SourceFile().Busy());
    EXPECT_FALSE(fs::exists(FFolder.Path() / "saved" / "out.doc"));
}

TEST_F(MainFormTest, PlatformSavesCountWhatTheyLeftOutAndStartNoDesigner) {
    // A designer that notes every start.
    const fs::path designer = FFolder.Path() / "designer";
    const fs::path starts = FFolder.Path() / "designer-starts.txt";
    WriteFile(designer, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + starts.string() + "'\n");
    fs::permissions(designer, fs::perms::owner_all);
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    form.Settings().LaunchDesignerAfterSaving = true;
    form.Settings().DesignerExeLocation = designer.string();

    struct TCase {
        const char* Name;
        const char* Expected; // the file's start
    } cases[] = {
        {"out.gift", "$CATEGORY: $course$/top/exam\r\n"},
        {"out.aiken", "Which command lists files?\r\nA. ls\r\n"},
        {"OUT.XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"out.zip", "PK"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path target = FFolder.Path() / c.Name;
        FDialogs.Paths.push_back(target);
        form.Action("aFileSaveAs")->trigger();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(ReadFile(target).rfind(c.Expected, 0), 0u);
        // The second question has no choices and no answer.
        EXPECT_EQ(form.StatusPanel()->text().toStdString(),
                  "Questions saved: 2, skipped: 1 (incomplete, or more than the format can hold)");
        EXPECT_FALSE(form.SourceFile().Modified());
        EXPECT_TRUE(Messages().empty());
    }
    // Only the text save starts the designer.
    FDialogs.Paths.push_back(FFolder.Path() / "out.txt");
    form.Action("aFileSaveAs")->trigger();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(starts) && ReadFile(starts).find('\n') != std::string::npos; }));
    EXPECT_EQ(ReadFile(starts), "/i:" + (FFolder.Path() / "out.txt").string() + "\n");
}

TEST_F(MainFormTest, TheSavePromptsAnswersDecideTheClose) {
    struct TCase {
        const char* Name;
        std::vector<int> Buttons;
        bool ChooseFile; // in the Save As dialog
        bool Closed;
        bool Saved;
    } cases[] = {
        {"cancel", {IDCANCEL}, false, false, false},
        {"no", {IDNO}, false, true, false},
        {"yes", {IDYES}, true, true, true},
        {"yes, then cancel the Save As dialog", {IDYES}, false, false, false},
    };
    TMainForm& form = Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!form.SourceFile().Opened()) {
            ASSERT_TRUE(Import(FExam));
        }
        const fs::path target = FFolder.Path() / (std::string(c.Name) + ".txt");
        FDialogs.Calls.clear();
        FDialogs.Buttons.assign(c.Buttons.begin(), c.Buttons.end());
        if (c.ChooseFile)
            FDialogs.Paths.push_back(target);
        EXPECT_EQ(form.CloseFile(true), c.Closed);
        ASSERT_FALSE(FDialogs.Calls.empty());
        EXPECT_EQ(FDialogs.Calls[0].Text, "Do you want to save the imported questions?");
        EXPECT_EQ(FDialogs.Calls[0].Style, MB_YESNOCANCEL | MB_ICONWARNING);
        EXPECT_EQ(form.SourceFile().Opened(), !c.Closed);
        EXPECT_EQ(Tree().isVisible(), !c.Closed);
        EXPECT_EQ(fs::exists(target), c.Saved);
        EXPECT_EQ(form.windowTitle(), c.Closed ? "Orvane" : "Orvane - exam.txt");
    }
    // Saved questions close without a question.
    ASSERT_TRUE(Import(FExam));
    FDialogs.Paths.push_back(FFolder.Path() / "saved.txt");
    form.SaveFileAs();
    ASSERT_TRUE(WaitIdle());
    FDialogs.Calls.clear();
    EXPECT_TRUE(form.CloseFile(true));
    EXPECT_TRUE(FDialogs.Calls.empty());
}

TEST_F(MainFormTest, WhileBusyTheWindowStaysOpenAndCommandsAreOff) {
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    const fs::path second = FFolder.Path() / "second.txt";
    WriteFile(second, ExamText);
    form.SourceFile().Close();
    // The worker fills the tree on this thread, so it stays busy until events are handled.
    form.ImportFile(second);
    ASSERT_TRUE(form.SourceFile().Busy());
    EXPECT_NE(form.ProgressForm(), nullptr);
    EXPECT_FALSE(Tree().isEnabled());
    for (const char* name :
         {"aFileImport", "aFileSaveAs", "aFileClose", "aFileRefresh", "aFileSettings", "aFileExit",
          "aEditCopy", "aEditSelectAll", "aEditFind", "aFindNext", "aHelpAbout"})
        EXPECT_FALSE(form.Action(name)->isEnabled()) << name;
    for (const char* name : {"aToolsExtractImages", "aHelpTutorial"})
        EXPECT_TRUE(form.Action(name)->isEnabled()) << name;

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // A recently-used entry clicked now is ignored and stays.
    ASSERT_EQ(form.MRUList().Actions().size(), 1u);
    form.MRUList().Actions()[0]->trigger();
    EXPECT_EQ(form.MRUList().Items().size(), 1u);
    EXPECT_TRUE(FDialogs.Calls.empty());

    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form.ProgressForm(), nullptr);
    EXPECT_EQ(form.MRUList().Items()[0], second);
    for (const char* name :
         {"aFileImport", "aFileSaveAs", "aFileClose", "aFileRefresh", "aEditFind", "aFindNext"})
        EXPECT_TRUE(form.Action(name)->isEnabled()) << name;
}

TEST_F(MainFormTest, AFailedImportClosesTheFileAndSaysSo) {
    const fs::path damaged = FFolder.Path() / "damaged.pdf";
    fs::copy_file(fs::path(ORVANE_FIXTURES) / "pdf" / "damaged.pdf", damaged);
    TMainForm& form = Open();
    struct TCase {
        const char* Name;
        fs::path File;
        int FormatIndex; // with the automatic choice off: a format index outside the list fails
    } cases[] = {
        {"damaged PDF", damaged, 0},
        {"text with a format index outside the list", FExam, 99},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDialogs.Calls.clear();
        form.Settings().AutoSelectQNFormat = c.FormatIndex == 0;
        form.Settings().SelectedQuestionNumberFormatIndex = c.FormatIndex;
        ASSERT_TRUE(Import(c.File));
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        // The cause stands below the fixed text.
        const std::string first = "The file \"" + c.File.string() + "\" could not be imported.\r\n\r\n";
        EXPECT_EQ(messages[0].Text.rfind(first, 0), 0u) << messages[0].Text;
        EXPECT_GT(messages[0].Text.size(), first.size());
        EXPECT_EQ(messages[0].Style, MB_ICONERROR);
        EXPECT_FALSE(form.SourceFile().Opened());
        EXPECT_FALSE(Tree().isVisible());
        EXPECT_EQ(Tree().topLevelItemCount(), 0);
        EXPECT_EQ(form.windowTitle(), "Orvane");
        EXPECT_EQ(form.ProgressForm(), nullptr);
        EXPECT_TRUE(form.MRUList().Items().empty());
    }
    FDialogs.Calls.clear();
    EXPECT_TRUE(form.close()); // nothing to ask about
    EXPECT_TRUE(FDialogs.Calls.empty());
}

// A dump in which no question is found opens with its description, and an information box
// names the setting or the format to try: notes, an empty file, 200 KB of random bytes.
TEST_F(MainFormTest, NoQuestionFoundSaysWhatToTry) {
    TMainForm& form = Open();
    const fs::path notes = FFolder.Path() / "notes.txt";
    std::ofstream(notes, std::ios::binary) << "Just notes.\r\nNothing numbered.\r\n";
    const fs::path empty = FFolder.Path() / "empty.txt";
    WriteFile(empty, "");
    const fs::path noise = FFolder.Path() / "noise.txt";
    std::string bytes(200 * 1024, '\0');
    std::uint32_t seed = 12345;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
        if (c >= '0' && c <= '9') // no number, so nothing can pass for a question's
            c = static_cast<char>(c + 20);
    }
    WriteFile(noise, bytes);
    for (const fs::path& file : {notes, empty, noise})
        for (bool recognising : {true, false}) {
            SCOPED_TRACE(file.filename().string() + (recognising ? ", recognition on" : ", recognition off"));
            form.Settings().AutoDetectStyle = recognising;
            FDialogs.Calls.clear();
            FDialogs.Buttons.push_back(IDNO); // the description of the last import goes unsaved
            ASSERT_TRUE(Import(file));
            const auto messages = Messages();
            ASSERT_FALSE(messages.empty());
            const auto& said = messages.back(); // after the save prompt of the second import
            EXPECT_EQ(said.Style, MB_ICONINFORMATION);
            EXPECT_NE(said.Text.find("No question was found in \"" + file.string() + "\""), std::string::npos)
                << said.Text;
            EXPECT_NE(said.Text.find(recognising ? "question number formats" : "Recognise the dump's style"),
                      std::string::npos)
                << said.Text;
            EXPECT_TRUE(form.SourceFile().Opened());
            EXPECT_EQ(form.CountsPanel()->text(), "0 questions, 0 incomplete");
        }
}

// Scanned pages have no text to import: the user is told which, with OCR as the way out; in an
// information box when other pages gave questions, in the failure box when none could.
TEST_F(MainFormTest, ScannedPagesAreNamedWithOcrAsTheWayOut) {
    TMainForm& form = Open();
    struct TCase {
        const char* Fixture;
        const char* Says;
        unsigned Style;
        bool Opened;
    } cases[] = {
        {"scanned.pdf", "No page of the PDF has a text layer", MB_ICONERROR, false},
        {"tiles-and-scans.pdf", "Page 3 has no text layer", MB_ICONINFORMATION, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const fs::path pdf = FFolder.Path() / c.Fixture;
        fs::copy_file(fs::path(ORVANE_FIXTURES) / "pdf" / c.Fixture, pdf);
        FDialogs.Calls.clear();
        ASSERT_TRUE(Import(pdf));
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].Text.find(c.Says), std::string::npos) << messages[0].Text;
        EXPECT_NE(messages[0].Text.find("OCR"), std::string::npos) << messages[0].Text;
        EXPECT_EQ(messages[0].Style, c.Style);
        EXPECT_EQ(form.SourceFile().Opened(), c.Opened);
    }
}

TEST_F(MainFormTest, AFailedSaveKeepsTheQuestionsUnsavedAndSaysSo) {
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    const fs::path target = FFolder.Path() / "missing folder" / "out.rtf";
    FDialogs.Paths.push_back(target);
    ASSERT_TRUE(form.SaveFileAs());
    ASSERT_TRUE(WaitIdle());
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string first = "The file \"" + target.string() + "\" could not be saved.\r\n\r\n";
    EXPECT_EQ(messages[0].Text.rfind(first, 0), 0u) << messages[0].Text;
    EXPECT_GT(messages[0].Text.size(), first.size());
    EXPECT_EQ(messages[0].Style, MB_ICONERROR);
    EXPECT_TRUE(form.SourceFile().Modified());
    EXPECT_TRUE(form.SourceFile().Opened());
    EXPECT_FALSE(fs::exists(target));

    // A failed save from the close prompt keeps the file: closing would lose the questions.
    FDialogs.Calls.clear();
    FDialogs.Buttons.push_back(IDYES);
    FDialogs.Paths.push_back(target);
    EXPECT_FALSE(form.CloseFile(true));
    EXPECT_TRUE(form.SourceFile().Opened());
    EXPECT_EQ(Messages().size(), 2u); // the prompt and the error
}

TEST_F(MainFormTest, MruIniKeepsTheFiveLatestImports) {
    std::vector<fs::path> files;
    for (int k = 1; k <= 6; ++k) {
        files.push_back(FFolder.Path() / ("exam" + std::to_string(k) + ".txt"));
        WriteFile(files.back(), ExamText);
    }
    TMainForm& form = Open();
    for (const fs::path& file : files) {
        if (form.SourceFile().Opened())
            FDialogs.Buttons.push_back(IDNO); // the unsaved questions of the file before
        ASSERT_TRUE(Import(file));
    }
    // An entry clicked imports its file again and moves it to the top.
    ASSERT_EQ(form.MRUList().Actions().size(), 5u);
    EXPECT_TRUE(form.MRUList().Actions()[0]->text().startsWith("&1 "));
    FDialogs.Buttons.push_back(IDNO);
    form.MRUList().Actions()[2]->trigger(); // exam4
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form.windowTitle(), "Orvane - exam4.txt");

    // The entries stand before the separator above Exit, behind one of their own.
    const QList<QAction*> menu = form.Menu("miFile")->actions();
    ASSERT_EQ(menu.size(), 9 + 1 + 5);
    EXPECT_TRUE(menu[7]->isSeparator());
    EXPECT_EQ(menu[8], form.MRUList().Actions()[0]);
    EXPECT_TRUE(menu[13]->isSeparator());
    EXPECT_EQ(menu[14], form.Action("aFileExit"));

    FForm.reset();
    const TIniFile ini(FFolder.Path() / "config" / "mru.ini");
    const std::vector<std::string> expected = {"exam4.txt", "exam6.txt", "exam5.txt", "exam3.txt",
                                               "exam2.txt"};
    EXPECT_EQ(ini.ReadSection("files"), (TStrings{"F0", "F1", "F2", "F3", "F4"}));
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(ini.ReadString("files", "F" + std::to_string(k), ""),
                  (FFolder.Path() / expected[k]).string());
    // The settings are written at the end too.
    EXPECT_TRUE(fs::exists(FFolder.Path() / "config" / "orvane.ini"));
}

TEST_F(MainFormTest, TheCommandLineNamesTheFileToImport) {
    // Relative to the current folder, with blanks around it.
    const fs::path current = fs::current_path();
    fs::current_path(FFolder.Path());
    TMainForm& form = Open(ORVANE_BIN_DIR, {"  exam.txt ", "ignored.txt"});
    fs::current_path(current);
    ASSERT_TRUE(WaitUntil([&] { return form.SourceFile().Opened() && !form.SourceFile().Busy(); }));
    EXPECT_EQ(form.SourceFile().FileName(), FExam);
    EXPECT_EQ(form.windowTitle(), "Orvane - exam.txt");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MainFormTest, WithoutPdfToHtmlTheWindowWarnsAndOffersTextFilesOnly) {
    const fs::path empty = FFolder.Path() / "program";
    fs::create_directories(empty);
    const fs::path missing = FFolder.Path() / "missing.txt";
    TMainForm& form = Open(empty, {QString::fromStdString(missing.string())});
    ASSERT_TRUE(WaitUntil([&] { return Messages().size() == 2; }));
    EXPECT_EQ(Messages()[0].Text,
              "The file \"pdftohtml\" was not found. This file is required to import from PDF.");
    EXPECT_EQ(Messages()[0].Style, MB_ICONERROR);
    EXPECT_EQ(Messages()[1].Text, "File \"" + missing.string() + "\" was not found.");
    EXPECT_FALSE(form.SourceFile().Opened());

    FDialogs.Calls.clear();
    form.Action("aFileImport")->trigger(); // cancelled
    ASSERT_EQ(FDialogs.Calls.size(), 1u);
    EXPECT_EQ(FDialogs.Calls[0].Kind, "open");
    EXPECT_EQ(FDialogs.Calls[0].Request.Title, "Import File");
    EXPECT_EQ(FDialogs.Calls[0].Request.Filter, "Text Files (*.txt)|*.txt");

    // Nor is pdfimages anywhere: not beside the program, not on the search path.
    SetEnvironment("PATH", empty.string());
    FDialogs.Calls.clear();
    form.Action("aToolsExtractImages")->trigger();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text,
              "The file \"pdfimages\" was not found. This file is required to extract images from PDF.");

    // Nor the tutorial: the browser is not even asked.
    bool opened = false;
    SetShellOpenHandler([&](const std::string&) { return opened = true; });
    FDialogs.Calls.clear();
    form.Action("aHelpTutorial")->trigger();
    SetShellOpenHandler(nullptr);
    EXPECT_FALSE(opened);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, "Could not start your Internet browser.");
}

TEST_F(MainFormTest, TheImportDialogOffersBothTypesFirst) {
    TMainForm& form = Open();
    FDialogs.Paths.push_back(FExam);
    form.Action("aFileImport")->trigger();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(FDialogs.Calls.size(), 1u);
    EXPECT_EQ(
        FDialogs.Calls[0].Request.Filter,
        "All Supported Types (*.txt;*.pdf)|*.txt;*.pdf|PDF Files (*.pdf)|*.pdf|Text Files (*.txt)|*.txt");
    EXPECT_TRUE(form.SourceFile().Opened());
    EXPECT_EQ(form.Action("aFileImport")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(form.Action("aFileImport")->text(), "&Import...");
    EXPECT_EQ(form.Action("aFileImport")->toolTip(), "Import");
    EXPECT_EQ(form.Menu("miFile")->title(), "&File");
}

TEST_F(MainFormTest, TheSourceTextKeepsItsShareOfTheRightPane) {
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    auto* panel = form.findChild<QWidget*>("RightPanel");
    auto* splitter = form.findChild<QSplitter*>("HorizontalSplitter");
    auto* source = form.OriginalTextRichView();
    const double ratio = form.SourceTextRatio();
    EXPECT_NEAR(ratio, 240.0 / (panel->height() - 3), 0.02);

    auto expectShare = [&](double share) {
        const int available = panel->height() - splitter->handleWidth();
        EXPECT_NEAR(source->height(), available * share, 1.0) << available;
    };
    form.resize(900, 800);
    ASSERT_TRUE(WaitUntil([&] { return form.height() == 800; }));
    QApplication::processEvents();
    expectShare(ratio);

    // Dragging the splitter changes the share; the next resize keeps the new one.
    QWidget* handle = splitter->handle(1);
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(handle, middle - QPoint(0, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(0, 100));
    QApplication::processEvents();
    EXPECT_GT(form.SourceTextRatio(), ratio + 0.05);
    const double dragged = form.SourceTextRatio();
    form.resize(700, 600);
    ASSERT_TRUE(WaitUntil([&] { return form.height() == 600; }));
    QApplication::processEvents();
    expectShare(dragged);
}

TEST_F(MainFormTest, SettingsImportAgainOnlyAfterAChangeThatAffectsTheScan) {
    TMainForm& form = Open();
    // Nothing loaded: OK only stores the options.
    WhenModalOpens([](QWidget& dialog) {
        EXPECT_NE(qobject_cast<TSettingsForm*>(&dialog), nullptr);
        Child<QCheckBox>(dialog, "chbSmartLinebreakRemoving").click();
        Child<QPushButton>(dialog, "OKButton").click();
    });
    const bool smart = form.Settings().SmartLineBreakRemove;
    form.Action("aFileSettings")->trigger();
    EXPECT_NE(form.Settings().SmartLineBreakRemove, smart);
    EXPECT_FALSE(form.SourceFile().Busy());
    EXPECT_FALSE(form.SourceFile().Opened());

    ASSERT_TRUE(Import(FExam));
    struct TCase {
        const char* Name;
        const char* CheckBox;
        const char* Button;
        bool ImportedAgain;
    } cases[] = {
        {"OK without a change", nullptr, "OKButton", false},
        {"a change cancelled", "chbRemovePageNumbers", "CancelButton", false},
        {"an export option", "chbExportIncomplete", "OKButton", false},
        {"a scan option", "chbRemovePageNumbers", "OKButton", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDialogs.Calls.clear();
        WhenModalOpens([&c](QWidget& dialog) {
            if (c.CheckBox)
                Child<QCheckBox>(dialog, c.CheckBox).click();
            Child<QPushButton>(dialog, c.Button).click();
        });
        form.Action("aFileSettings")->trigger();
        // An import started at once, and it ends only when its message has been handled.
        EXPECT_EQ(form.SourceFile().Busy(), c.ImportedAgain);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(form.SourceFile().Opened());
        // The unsaved questions go without a question: the user asked for the new options.
        EXPECT_TRUE(FDialogs.Calls.empty());
    }
}

TEST_F(MainFormTest, SettingsChangedInTheDialogHoldAtTheNextStart) {
    const fs::path config = FFolder.Path() / "config";
    WriteFile(config / "replace.items.txt", "colou?r\r\ncolor\r\nlone line\r\n");
    Open();
    WhenModalOpens([](QWidget& dialog) {
        // OK in the advanced dialog keeps the replacement pairs, without the odd line.
        WhenModalOpens([](QWidget& advanced) { Child<QPushButton>(advanced, "bOK").click(); });
        Child<QPushButton>(dialog, "AdvancedButton").click();
        Child<QPlainTextEdit>(dialog, "RunningTitlesMemo").setPlainText("Exam Guide");
        Child<QLineEdit>(dialog, "QuestionNumberFormatEdit").setText("Item &x");
        Child<QPushButton>(dialog, "AddButton").click();
        Child<QRadioButton>(dialog, "rbNumberWithDot").click();
        Child<QPushButton>(dialog, "OKButton").click();
    });
    FForm->Action("aFileSettings")->trigger();
    // Nothing is written until the program ends.
    EXPECT_FALSE(fs::exists(config / "orvane.ini"));
    FForm.reset();

    for (const char* name : {"orvane.ini", "running.titles.txt", "question.numbers.txt", "replace.items.txt"})
        EXPECT_TRUE(fs::exists(config / name)) << name;
    EXPECT_EQ(ReadFile(config / "running.titles.txt"), "Exam Guide\r\n");
    EXPECT_EQ(ReadFile(config / "replace.items.txt"), "colou?r\r\ncolor\r\n");
    const TFormatterSettings& next = Open().Settings();
    EXPECT_EQ(next.RunningTitles, TStrings{"Exam Guide"});
    EXPECT_EQ(next.QuestionNumberFormats.back(), "Item &x");
    EXPECT_EQ(next.SelectedQuestionNumberFormatIndex,
              static_cast<int>(next.QuestionNumberFormats.size()) - 1);
    EXPECT_EQ(next.ExportNumberingFormat, 1);
}

TEST_F(MainFormTest, ToolAndHelpCommandsOpenTheirWindowsAlsoWhileBusy) {
    std::vector<std::string> opened;
    bool openSucceeds = true;
    SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return openSucceeds;
    });
    TMainForm& form = Open();
    form.ImportFile(FExam);
    ASSERT_TRUE(form.SourceFile().Busy());

    // F1 while the worker runs.
    form.Action("aHelpTutorial")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]), fs::path(ORVANE_BIN_DIR) / "tutorial.html");
    EXPECT_EQ(form.Action("aHelpTutorial")->shortcut(), QKeySequence(Qt::Key_F1));

    // The extraction dialog has no owner and finds its tools in the program folder.
    const TExtractImages* extract = nullptr;
    WhenModalOpens([&](QWidget& dialog) {
        extract = qobject_cast<TExtractImages*>(&dialog);
        ASSERT_NE(extract, nullptr);
        EXPECT_EQ(extract->parentWidget(), nullptr);
        EXPECT_EQ(extract->ToolFolder, fs::path(ORVANE_BIN_DIR));
        Child<QPushButton>(dialog, "bClose").click();
    });
    form.Action("aToolsExtractImages")->trigger();
    EXPECT_NE(extract, nullptr);
    ASSERT_TRUE(WaitIdle());

    bool about = false;
    WhenModalOpens([&](QWidget& dialog) {
        about = qobject_cast<TAboutForm*>(&dialog) != nullptr;
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    form.Action("aHelpAbout")->trigger();
    EXPECT_TRUE(about);
    EXPECT_TRUE(Messages().empty());

    openSucceeds = false;
    form.Action("aHelpTutorial")->trigger();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, "Could not start your Internet browser.");
    SetShellOpenHandler(nullptr);
}

// An exam of count questions, every third without its answer.
std::string LargeExam(int count) {
    std::string text = "A large exam\r\n\r\n";
    for (int k = 1; k <= count; ++k) {
        text += "QUESTION NO: " + std::to_string(k) + "\r\nWhich command number " + std::to_string(k) +
                " lists files?\r\nA. ls\r\nB. dir\r\n";
        if (k % 3 != 0)
            text += "Answer: A\r\n";
        text += "\r\n";
    }
    return text;
}

// "AZ-900.v2_formatted" has an extension as far as the dialog can tell; ".rtf" comes after it
// has closed. The window asks on the name it will write, and No goes back to the dialog.
TEST_F(MainFormTest, SaveAsAsksBeforeReplacingTheFileItWillWrite) {
    const fs::path dump = FFolder.Path() / "AZ-900.v2.txt";
    WriteFile(dump, ExamText);
    const fs::path existing = FFolder.Path() / "AZ-900.v2_formatted.rtf";
    WriteFile(existing, "keep me");
    TMainForm& form = Open();
    ASSERT_TRUE(Import(dump));

    struct TCase {
        const char* Name;
        std::vector<fs::path> Paths; // what the Save As dialog returns, one per showing
        std::vector<int> Buttons;
        std::size_t Questions; // overwrite questions asked
        bool Replaced;
    } cases[] = {
        {"no, then cancel the dialog", {existing, {}}, {IDNO}, 1, false},
        {"yes", {existing}, {IDYES}, 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(existing, "keep me");
        FDialogs.Calls.clear();
        FDialogs.Paths.assign(c.Paths.begin(), c.Paths.end());
        FDialogs.Buttons.assign(c.Buttons.begin(), c.Buttons.end());
        EXPECT_EQ(form.SaveFileAs(), c.Replaced);
        ASSERT_TRUE(WaitIdle());
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), c.Questions);
        EXPECT_EQ(messages[0].Text,
                  "The file \"" + existing.string() + "\" already exists. Do you want to replace it?");
        EXPECT_EQ(messages[0].Style, MB_YESNO | MB_ICONWARNING);
        EXPECT_EQ(ReadFile(existing).rfind("{\\rtf1", 0) == 0, c.Replaced);
        EXPECT_EQ(form.SourceFile().Modified(), !c.Replaced);
        if (c.Paths.size() > 1) { // the dialog came back with the name chosen before
            ASSERT_EQ(FDialogs.Calls.back().Kind, "save");
            EXPECT_EQ(FDialogs.Calls.back().Request.InitialFileName, existing.filename());
        }
    }
    // A new name is written without a question.
    FDialogs.Calls.clear();
    FDialogs.Paths = {FFolder.Path() / "fresh.rtf"};
    EXPECT_TRUE(form.SaveFileAs());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Messages().empty());
}

// The status bar tells the pattern and style of an import with the counts beside it, and that
// a save has ended and where it went.
TEST_F(MainFormTest, TheStatusBarTellsCountsAndTheSave) {
    TMainForm& form = Open();
    EXPECT_EQ(form.CountsPanel()->text(), "");
    ASSERT_TRUE(Import(FExam));
    const TExam& exam = *form.SourceFile().Exam();
    EXPECT_EQ(form.StatusPanel()->text().toStdString(),
              exam.QuestionNumberPattern() + ", style: " + exam.RecognisedStyle());
    EXPECT_EQ(form.CountsPanel()->text(), "3 questions, 1 incomplete");

    const fs::path target = FFolder.Path() / "out.rtf";
    FDialogs.Paths = {target};
    form.Action("aFileSaveAs")->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form.StatusPanel()->text().toStdString(), "Saved to \"" + target.string() + "\".");
    EXPECT_EQ(form.CountsPanel()->text(), "3 questions, 1 incomplete");

    form.CloseFile(false);
    EXPECT_EQ(form.StatusPanel()->text(), "");
    EXPECT_EQ(form.CountsPanel()->text(), "");
}

// Cancel in the Import dialog leaves the exam that is open as it was, unsaved questions and all.
TEST_F(MainFormTest, CancellingTheImportDialogKeepsTheExam) {
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    FDialogs.Calls.clear();
    form.Action("aFileImport")->trigger(); // the dialog is cancelled
    ASSERT_EQ(FDialogs.Calls.size(), 1u);
    EXPECT_EQ(FDialogs.Calls[0].Kind, "open"); // asked first, not after a save question
    EXPECT_TRUE(form.SourceFile().Opened());
    EXPECT_TRUE(form.SourceFile().Modified());
    EXPECT_EQ(Tree().topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(form.windowTitle(), "Orvane - exam.txt");

    // A file chosen in the dialog: now the unsaved questions are asked about.
    const fs::path second = FFolder.Path() / "second.txt";
    WriteFile(second, ExamText);
    FDialogs.Calls.clear();
    FDialogs.Paths = {second};
    FDialogs.Buttons = {IDNO};
    form.Action("aFileImport")->trigger();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(FDialogs.Calls.size(), 2u);
    EXPECT_EQ(FDialogs.Calls[1].Text, "Do you want to save the imported questions?");
    EXPECT_EQ(form.windowTitle(), "Orvane - second.txt");
}

// On a file system that tells case apart, a name means exactly that file: Exam.TXT on the
// command line is not exam.txt, and the recently-used list keeps A.txt and a.txt apart.
TEST_F(MainFormTest, FileNamesMeanExactlyThatFile) {
    const fs::path upper = FFolder.Path() / "EXAM.TXT";
    TMainForm& form = Open(ORVANE_BIN_DIR, {QString::fromStdString(upper.string())});
    ASSERT_TRUE(WaitUntil([&] { return !Messages().empty(); }));
    EXPECT_EQ(Messages()[0].Text, "File \"" + upper.string() + "\" was not found.");
    EXPECT_FALSE(form.SourceFile().Opened());

    const fs::path a = FFolder.Path() / "A.txt", b = FFolder.Path() / "a.txt";
    WriteFile(a, ExamText);
    WriteFile(b, ExamText);
    ASSERT_TRUE(Import(a));
    FDialogs.Buttons = {IDNO};
    ASSERT_TRUE(Import(b));
    EXPECT_EQ(form.MRUList().Items(), (std::vector<fs::path>{b, a}));
    FDialogs.Buttons = {IDNO};
    form.MRUList().Actions()[1]->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form.SourceFile().FileName(), a);
    EXPECT_EQ(form.windowTitle(), "Orvane - A.txt");
}

// F1 reaches the tutorial while an import runs and the progress window has the keys.
TEST_F(MainFormTest, F1OpensTheTutorialDuringAnImport) {
    std::vector<std::string> opened;
    SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    TMainForm& form = Open();
    form.ImportFile(FExam);
    ASSERT_TRUE(form.SourceFile().Busy());
    ASSERT_NE(form.ProgressForm(), nullptr);
    QApplication::setActiveWindow(form.ProgressForm());
    QTest::keyClick(form.ProgressForm(), Qt::Key_F1);
    SetShellOpenHandler(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]), fs::path(ORVANE_BIN_DIR) / "tutorial.html");
    ASSERT_TRUE(WaitIdle());
}

// A replacement that does not compile (stored by an earlier version, or typed into the file)
// fails the import with the item named, so the user knows what to mend.
TEST_F(MainFormTest, ABrokenReplacementIsNamedWhenTheImportFails) {
    WriteFile(FFolder.Path() / "config" / "replace.items.txt", "colou?r\r\ncolor\r\n([a-\r\nx\r\n");
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    ASSERT_EQ(Messages().size(), 1u);
    const std::string text = Messages()[0].Text;
    EXPECT_EQ(text.rfind("The file \"" + FExam.string() + "\" could not be imported.", 0), 0u) << text;
    EXPECT_NE(text.find("Replacement 2 of the advanced settings, \"([a-\""), std::string::npos) << text;
    EXPECT_FALSE(form.SourceFile().Opened());
}

// F8 and Shift+F8 go from one incomplete question to the next, around the end.
TEST_F(MainFormTest, NextAndPreviousIncompleteQuestion) {
    const fs::path file = FFolder.Path() / "large.txt";
    WriteFile(file, LargeExam(7)); // 3 and 6 have no answer
    TMainForm& form = Open();
    ASSERT_TRUE(Import(file));
    EXPECT_EQ(form.Action("aEditNextIncomplete")->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(form.Action("aEditPreviousIncomplete")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    struct {
        const char* Action;
        int Expected; // question index selected afterwards
    } steps[] = {
        {"aEditNextIncomplete", 2},     {"aEditNextIncomplete", 5},     {"aEditNextIncomplete", 2},
        {"aEditPreviousIncomplete", 5}, {"aEditPreviousIncomplete", 2},
    };
    for (const auto& step : steps) {
        form.Action(step.Action)->trigger();
        EXPECT_EQ(Tree().currentItem(), Question(step.Expected)) << step.Action;
    }
    EXPECT_NE(ViewText(form.RichView()).find("number 3 lists"), std::string::npos);
    EXPECT_TRUE(Messages().empty());

    // Nothing incomplete: the user is told, the selection stays.
    WriteFile(file, LargeExam(2));
    FDialogs.Buttons = {IDNO};
    ASSERT_TRUE(Import(file));
    FDialogs.Calls.clear();
    form.Action("aEditNextIncomplete")->trigger();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, "Every question is complete.");
    EXPECT_EQ(Tree().currentItem(), Tree().topLevelItem(0));
}

// The empty window says what to do; a toolbar with the four everyday commands.
TEST_F(MainFormTest, WelcomeTextAndToolbar) {
    TMainForm& form = Open();
    ASSERT_NE(form.WelcomeLabel(), nullptr);
    EXPECT_TRUE(form.WelcomeLabel()->isVisible());
    EXPECT_TRUE(form.WelcomeLabel()->text().contains("File &gt; Import"));
    QStringList names;
    for (QAction* action : form.ToolBar()->actions()) {
        names << action->objectName();
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    }
    EXPECT_EQ(names, (QStringList{"aFileImport", "aFileSaveAs", "aEditFind", "aFileSettings"}));
    EXPECT_TRUE(form.ToolBar()->isVisible());

    ASSERT_TRUE(Import(FExam));
    EXPECT_FALSE(form.WelcomeLabel()->isVisible());
    form.CloseFile(false);
    EXPECT_TRUE(form.WelcomeLabel()->isVisible());
}

// A .txt or .pdf file dropped on the window is imported; other drops are refused.
TEST_F(MainFormTest, ADroppedFileIsImported) {
    TMainForm& form = Open();
    auto drag = [&](const std::vector<fs::path>& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path& file : files)
            urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        return drop.isAccepted();
    };
    const fs::path picture = FFolder.Path() / "picture.png";
    WriteFile(picture, "png");
    EXPECT_FALSE(drag({picture}));
    EXPECT_FALSE(drag({FExam, picture}));
    EXPECT_TRUE(drag({FExam}));
    ASSERT_TRUE(WaitUntil([&] { return form.SourceFile().Opened() && !form.SourceFile().Busy(); }));
    EXPECT_EQ(form.SourceFile().FileName(), FExam);
    EXPECT_TRUE(Messages().empty());
}

// Size, place and the panes' shares come back at the next start.
TEST_F(MainFormTest, TheWindowComesBackAsItWasLeft) {
    TMainForm& form = Open();
    ASSERT_TRUE(Import(FExam));
    form.setGeometry(40, 50, 820, 640);
    auto& vertical = Child<QSplitter>(form, "VerticalSplitter");
    vertical.setSizes({260, 820 - 260 - 3});
    auto& horizontal = Child<QSplitter>(form, "HorizontalSplitter");
    const int total = horizontal.sizes()[0] + horizontal.sizes()[1];
    horizontal.setSizes({total - total / 2, total / 2});
    emit horizontal.splitterMoved(total - total / 2, 1);
    const double ratio = form.SourceTextRatio();
    FForm.reset();

    TMainForm& next = Open();
    EXPECT_EQ(next.geometry(), QRect(40, 50, 820, 640));
    EXPECT_NEAR(next.SourceTextRatio(), ratio, 0.001);
    ASSERT_TRUE(Import(FExam));
    EXPECT_EQ(Child<QSplitter>(next, "VerticalSplitter").sizes()[0], 260);
}

// Cancel in the progress window: an import leaves the window empty and says so, a save leaves
// the file it would have replaced as it was and the questions unsaved; no error box either way.
TEST_F(MainFormTest, CancelStopsAnImportOrASaveCleanly) {
    const fs::path large = FFolder.Path() / "large.txt";
    WriteFile(large, LargeExam(3000));
    TMainForm& form = Open();
    form.ImportFile(large);
    ASSERT_NE(form.ProgressForm(), nullptr);
    ASSERT_NE(form.ProgressForm()->CancelButton(), nullptr);
    form.ProgressForm()->CancelButton()->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(form.SourceFile().Opened());
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
    EXPECT_EQ(form.StatusPanel()->text(), "Import cancelled.");
    EXPECT_TRUE(form.WelcomeLabel()->isVisible());
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(form.MRUList().Items().empty());

    // A PDF stops while our pdftohtml still converts it.
    const fs::path pdf = FFolder.Path() / "many-pages.pdf";
    fs::copy_file(fs::path(ORVANE_FIXTURES) / "pdf" / "many-pages.pdf", pdf);
    form.ImportFile(pdf);
    ASSERT_NE(form.ProgressForm(), nullptr);
    form.ProgressForm()->CancelButton()->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(form.SourceFile().Opened());
    EXPECT_EQ(form.StatusPanel()->text(), "Import cancelled.");
    EXPECT_TRUE(Messages().empty());
    fs::remove(pdf);

    // The save runs without waiting for the window, so it is made long enough for the click to
    // come first even on a busy machine.
    WriteFile(large, LargeExam(12000));
    ASSERT_TRUE(Import(large));
    ASSERT_TRUE(form.SourceFile().Opened());
    const fs::path target = FFolder.Path() / "out.txt";
    WriteFile(target, "the questions saved before");
    FDialogs.Paths = {target};
    FDialogs.Buttons = {IDYES}; // replace it
    ASSERT_TRUE(form.SaveFileAs());
    ASSERT_NE(form.ProgressForm(), nullptr);
    form.ProgressForm()->CancelButton()->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ReadFile(target), "the questions saved before");
    EXPECT_TRUE(form.SourceFile().Modified());
    EXPECT_TRUE(form.SourceFile().Opened());
    EXPECT_EQ(form.StatusPanel()->text().toStdString(),
              "Save cancelled; \"" + target.string() + "\" was left as it was.");
    EXPECT_EQ(Messages().size(), 1u); // the question about replacing, no error
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(FFolder.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config", "exam.txt", "large.txt", "out.txt", "temp"}))
        << "no half-written file beside it";
}

} // namespace
