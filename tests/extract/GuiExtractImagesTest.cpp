// The Extract Images dialog, headless: input checks, the browse buttons, the outcome boxes and
// one whole extraction with Debian's pdfimages and our brasko.
#include "QtTestSupport.h"

#include "extract/ExtractImagesFormUnit.h"
#include "extract/PDFImageExtractor.h"
#include "shell/MessageDialog.h"
#include "shell/QtMessageTarget.h"
#include "shell/Routines.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

const fs::path PicturesPDF = fs::path(ORVANE_FIXTURES) / "pdf" / "pictures.pdf";

class ExtractImagesTest : public testing::Test {
protected:
    ExtractImagesTest() {
        // Opening a folder is recorded in Opened instead of reaching the desktop; the destructor
        // clears the handler so later tests do not write into a destroyed fixture.
        SetShellOpenHandler([this](const std::string& target) {
            Opened.push_back(target);
            return true;
        });
        // The extraction looks for its tools in the build's binary folder, so the built brasko is
        // the one that runs.
        Form.ToolFolder = ORVANE_BIN_DIR;
        Form.show();
    }
    ~ExtractImagesTest() override { SetShellOpenHandler(nullptr); }

    // Throws rather than returning null, so a renamed control fails the test with its name instead
    // of crashing it.
    template <class T> T& Get(const char* name) {
        T* child = Form.findChild<T*>(name);
        if (!child)
            throw std::runtime_error(std::string("no control ") + name);
        return *child;
    }
    QLineEdit& Source() { return Get<QLineEdit>("eSourcePDFFile"); }
    QLineEdit& Destination() { return Get<QLineEdit>("eDestinationPath"); }

    TTempFolder Folder;
    TScriptedDialogs Dialogs;
    std::vector<std::string> Opened;
    // Declared last, so Form is built after Folder, Dialogs and Opened and destroyed before them.
    TExtractImages Form;
};

} // namespace

TEST_F(ExtractImagesTest, ChecksTheInputInOrder) {
    // An empty file named "file" makes the "/file/" destination impossible to create as a
    // directory.
    std::ofstream(Folder.Path() / "file", std::ios::binary) << "";
    const std::string pdf = PicturesPDF.string();
    const std::string folder = Folder.Path().string();
    struct TCase {
        std::string Source, Destination;
        const char* Message; // nullptr: passes
        unsigned Style;
        const char* Focused; // the edit focused afterwards, or nullptr
    };
    // Each row fails exactly one check, in the order ValidateInput applies them; the last two
    // pass, the first of them only after both edits are trimmed.
    const TCase cases[] = {
        {"  ", "x", "Please specify the source PDF file.", MB_ICONWARNING, "eSourcePDFFile"},
        {folder + "/missing.pdf", "x", "The specified file was not found.", MB_ICONERROR, "eSourcePDFFile"},
        {folder, "x", "The specified file was not found.", MB_ICONERROR, "eSourcePDFFile"}, // a folder
        {pdf, " ", "Please specify the destination path.", MB_ICONWARNING, "eDestinationPath"},
        {pdf, folder + "/no/sub/", "The specified path doesn't exist.", MB_ICONWARNING, nullptr},
        {pdf, folder + "/file/", "Unable to create a directory.", MB_ICONERROR, nullptr},
        {" " + pdf + " ", " " + folder + "/new/ ", nullptr, 0, nullptr},
        {pdf, folder + "/plain", nullptr, 0, nullptr}, // made without the "/" too
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Source + " -> " + c.Destination);
        Dialogs.Calls.clear();
        // Focus goes to the destination and then back to the source, so a destination-focus check
        // only succeeds when ValidateInput itself moved the focus.
        Form.FocusEdit(Get<QLineEdit>("eDestinationPath"));
        Form.FocusEdit(Source()); // as when the dialog shows
        Source().setText(QString::fromStdString(c.Source));
        Destination().setText(QString::fromStdString(c.Destination));
        // ValidateInput returns true exactly when no message box is expected.
        EXPECT_EQ(Form.ValidateInput(), c.Message == nullptr);
        // The edits are left trimmed whether or not the check passes.
        EXPECT_EQ(Source().text(), QString::fromStdString(c.Source).trimmed());
        EXPECT_EQ(Destination().text(), QString::fromStdString(c.Destination).trimmed());
        Dialogs.ExpectOneMessage(c.Message, c.Style);
        if (c.Focused) {
            EXPECT_EQ(Form.focusWidget(), &Get<QLineEdit>(c.Focused));
            // A blank entry trims to an empty edit, which has nothing to select, so either state
            // counts.
            EXPECT_TRUE(Get<QLineEdit>(c.Focused).hasSelectedText() ||
                        Get<QLineEdit>(c.Focused).text().isEmpty());
        }
    }
    // The passing rows created these folders, "plain" without a trailing separator.
    EXPECT_TRUE(fs::is_directory(Folder.Path() / "new"));
    EXPECT_TRUE(fs::is_directory(Folder.Path() / "plain"));
}

TEST_F(ExtractImagesTest, BrowseFillsTheFileAndProposesAFolderBesideIt) {
    // The dotted name shows that only the last extension is replaced when the "_images/" folder is
    // proposed beside the file.
    Dialogs.Paths = {"/home/user/Docs/exam.v2.pdf"};
    Get<QPushButton>("bBrowseFile").click();
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Kind, "open");
    EXPECT_EQ(Dialogs.Calls[0].Request.Title, "Browse");
    EXPECT_EQ(Dialogs.Calls[0].Request.Filter, "PDF Files (*.pdf)|*.pdf");
    EXPECT_TRUE(Dialogs.Calls[0].Request.InitialFileName.empty());
    EXPECT_EQ(Source().text(), "/home/user/Docs/exam.v2.pdf");
    EXPECT_EQ(Destination().text(), "/home/user/Docs/exam.v2_images/");

    // The folder picker starts at the current destination; its answer gets one separator.
    Dialogs.Calls.clear();
    // The answers are taken one per click: a folder without a separator, an empty answer that
    // leaves the destination unchanged, and one that already ends in a separator and is not given
    // a second.
    Dialogs.Paths = {"/srv/pictures", "", "/srv/other/"};
    for (const char* expected : {"/srv/pictures/", "/srv/pictures/", "/srv/other/"}) {
        Get<QPushButton>("bBrowsePath").click();
        EXPECT_EQ(Destination().text().toStdString(), expected);
    }
    ASSERT_EQ(Dialogs.Calls.size(), 3u);
    EXPECT_EQ(Dialogs.Calls[0].Kind, "folder");
    EXPECT_EQ(Dialogs.Calls[0].Text, "Please select the folder for saving extracted image files.");
    // The first picker starts at the folder proposed after the file was chosen, the second at the
    // one the first answer set.
    EXPECT_EQ(Dialogs.Calls[0].InitialFolder, fs::path("/home/user/Docs/exam.v2_images/"));
    EXPECT_EQ(Dialogs.Calls[1].InitialFolder, fs::path("/srv/pictures/"));
}

// The end message as the worker posts it: the box, the controls back, the folder opened only
// after a success and only when asked for.
TEST_F(ExtractImagesTest, TellsTheOutcome) {
    struct TCase {
        int Result;
        bool OpenFolder;
        const char* Message;
        unsigned Style;
        bool Opens;
    };
    const TCase cases[] = {
        {ExtractionFinished, true, "The images were extracted successfully.", MB_ICONINFORMATION, true},
        {ExtractionFinished, false, "The images were extracted successfully.", MB_ICONINFORMATION, false},
        {ExtractionCopyForbidden, true,
         "This PDF-file is protected. Unable to extract the images. You need to remove the protection.",
         MB_ICONERROR, false},
        {ExtractionPasswordProtected, true,
         "This PDF-file is protected by a password. Unable to extract the images.", MB_ICONERROR, false},
        {ExtractionFailed, true, "Error occured during extraction.", MB_ICONERROR, false},
        {ExtractionToolMissing, true, "Error occured during extraction.", MB_ICONERROR, false},
    };
    // Set once: only a successful case with the box ticked should open this folder.
    Destination().setText("/srv/out/");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Result);
        Dialogs.Calls.clear();
        Opened.clear();
        Get<QCheckBox>("chbOpenDestFolder").setChecked(c.OpenFolder);
        // Disabling the controls first shows that the message is what enables them again.
        Form.EnableControls(false);
        // The message goes through the event loop as the worker's would, so the box appears only
        // after WaitUntil lets the loop run.
        TQtMessageTarget(Form).Post(WM_EXTRACTION_DONE, c.Result, 0);
        ASSERT_TRUE(WaitUntil([&] { return !Dialogs.Calls.empty(); }));
        EXPECT_EQ(Dialogs.Calls[0].Text, c.Message);
        EXPECT_EQ(Dialogs.Calls[0].Style, c.Style);
        // ExtractionToolMissing shares the generic failure text, and no failure opens the folder.
        EXPECT_EQ(Opened, c.Opens ? std::vector<std::string>{"/srv/out/"} : std::vector<std::string>{});
        for (const char* name : {"eSourcePDFFile", "bBrowsePath", "bExtract", "bClose", "stComment"})
            EXPECT_TRUE(Get<QWidget>(name).isEnabled()) << name;
    }
}

TEST_F(ExtractImagesTest, ExtractsAndCannotBeClosedMeanwhile) {
    // The box starts ticked, so a success is expected to open the destination.
    EXPECT_TRUE(Get<QCheckBox>("chbOpenDestFolder").isChecked());
    const fs::path out = Folder.Path() / "exam_images";
    Source().setText(QString::fromStdString(PicturesPDF.string()));
    Destination().setText(QString::fromStdString(out.string() + "/"));
    Get<QPushButton>("bExtract").click();
    // Extract returns at once with the work still running, which is the window for the checks
    // below.
    ASSERT_TRUE(Form.Running());
    for (const char* name :
         {"eSourcePDFFile", "eDestinationPath", "bBrowseFile", "bBrowsePath", "chbOpenDestFolder", "bExtract",
          "bClose", "stComment", "stSourcePDFFile", "stDestinationPath"})
        EXPECT_FALSE(Get<QWidget>(name).isEnabled()) << name;
    // Dismissing, closing and a second start are all ignored while the extraction runs, so the
    // form stays visible.
    Form.reject(); // Esc and Close
    Form.close();  // the window's close box
    Form.bExtractClick();
    EXPECT_TRUE(Form.isVisible());

    // Polls until the run ends; by then the result box has been shown.
    ASSERT_TRUE(WaitUntil([&] { return !Form.Running(); }));
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Text, "The images were extracted successfully.");
    // The opened target keeps the trailing separator typed in the destination.
    EXPECT_EQ(Opened, std::vector<std::string>{out.string() + "/"});
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out))
        names.insert(entry.path().filename().string());
    // pdfimages writes one picture as JPEG and two as PPM; after conversion only the three JPEG
    // files remain.
    EXPECT_EQ(names, (std::set<std::string>{"img-000.jpg", "img-001.jpg", "img-002.jpg"}));

    // With the run over, Close is enabled and hides the form.
    Get<QPushButton>("bClose").click();
    EXPECT_FALSE(Form.isVisible());
}

// A real encrypted PDF through the dialog: the protection box, and nothing in the new folder.
TEST_F(ExtractImagesTest, ProtectedPDFsAreRefused) {
    const fs::path fixtures = fs::path(ORVANE_FIXTURES) / "pdf";
    const std::pair<const char*, const char*> cases[] = {
        {"no-copy-pictures.pdf",
         "This PDF-file is protected. Unable to extract the images. You need to remove the protection."},
        {"password.pdf", "This PDF-file is protected by a password. Unable to extract the images."},
    };
    for (const auto& [pdf, message] : cases) {
        SCOPED_TRACE(pdf);
        Dialogs.Calls.clear();
        Opened.clear();
        // Each case gets its own new folder, which ValidateInput creates before the extraction
        // starts.
        const fs::path out = Folder.Path() / (std::string(pdf) + "_images");
        Source().setText(QString::fromStdString((fixtures / pdf).string()));
        Destination().setText(QString::fromStdString(out.string() + "/"));
        Get<QPushButton>("bExtract").click();
        ASSERT_TRUE(WaitUntil([&] { return !Form.Running(); }));
        Dialogs.ExpectOneMessage(message, MB_ICONERROR);
        EXPECT_TRUE(Opened.empty());
        // fs::is_empty throws on a missing path, so this also checks that the folder was made, and
        // it must hold no pictures.
        EXPECT_TRUE(fs::is_empty(out));
        // A refusal gives the controls back just as a success does.
        EXPECT_TRUE(Get<QWidget>("bExtract").isEnabled());
    }
}

// The folder a user types is the same folder with or without the "/" at its end: a missing
// one is made either way, and the images land in it.
TEST_F(ExtractImagesTest, ADestinationTypedWithoutASlashIsMadeToo) {
    // The space in the name checks that the folder reaches the tools as one argument.
    const fs::path out = Folder.Path() / "typed without slash";
    Source().setText(QString::fromStdString(PicturesPDF.string()));
    // No trailing separator, unlike the other extraction tests.
    Destination().setText(QString::fromStdString(out.string()));
    Get<QPushButton>("bExtract").click();
    ASSERT_TRUE(WaitUntil([&] { return !Form.Running(); }));
    ASSERT_EQ(Dialogs.Calls.size(), 1u);
    EXPECT_EQ(Dialogs.Calls[0].Text, "The images were extracted successfully.");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"img-000.jpg", "img-001.jpg", "img-002.jpg"}));
}
