/*
 * Runs the program's main window. FormCreate builds the panes, toolbar, status panels, find
 * dialog, localization, settings and recent-file list, then gives a TSourceFile the TWindowAdapter
 * as its view, through which import, save and search drive the widgets. Worker threads report back
 * as events that event() passes to the source file, and posted status and progress go through a
 * TStatusForwarder. UpdateActions re-enables the commands after each command, focus or selection
 * change, menu opening and worker message. FormDestroy waits for running work, saves, then drops
 * the parts in a fixed order.
 */
#include "shell/MainFormUnit.h"

#include "platform/CodePage.h"

#include "extract/ExtractImagesFormUnit.h"
#include "extract/PDFImageExtractor.h"
#include "import/SourceFile.h"
#include "model/Exam.h"
#include "model/Question.h"
#include "model/TextArea.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/MessageTarget.h"
#include "platform/ProgramPaths.h"
#include "settings/FormatterSettings.h"
#include "settings/SettingsFormUnit.h"
#include "shell/AboutFormUnit.h"
#include "shell/FindDialog.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/MessageDialog.h"
#include "shell/ProgressBarFormUnit.h"
#include "shell/QtExamTree.h"
#include "shell/QtMRUFileList.h"
#include "shell/QtMessageTarget.h"
#include "shell/QtRichView.h"
#include "shell/QtRoutines.h"
#include "shell/QtStatusForwarder.h"
#include "shell/Routines.h"

#include "ui_MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Our PDF tool's name: the localized texts still name the Windows program.
const char* const PdfToHtmlName = "pdftohtml";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. Example: "pdftohtml.exe" becomes "pdftohtml", and the search goes on after
// it.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool FileExists(const fs::path& file) {
    std::error_code ec;
    // An empty path is never a file, and file-system errors count as absent instead of raising.
    return !file.empty() && fs::is_regular_file(file, ec);
}

} // namespace

// What the controller sees of the window: the widgets behind one interface.
class TMainForm::TWindowAdapter : public ISourceFileView {
public:
    // Keeps references to the tree and both rich views, so it must be built after FExamTree
    // exists, as FormCreate does.
    explicit TWindowAdapter(TMainForm& form)
        : FForm(form), FTree(*form.FExamTree), FRichView(*form.FUi->RichView),
          FOriginalView(*form.FUi->OriginalTextRichView) {}

    void SetTitle(const std::string& title) override { FForm.setWindowTitle(FromAnsi(title)); }
    void ShowError(const std::string& text) override { ::ShowError(&FForm, text); }
    void ShowInformation(const std::string& text) override { ::ShowInformation(&FForm, text); }
    // Only one override cursor is pushed, however often busy is set. Clearing pops every pushed
    // override cursor, including any pushed elsewhere.
    void SetBusyCursor(bool busy) override {
        if (busy && !QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!busy)
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    }
    void AddRecentFile(const fs::path& file) override { FForm.FMRUList->AddItem(file); }

    void SetPanesVisible(bool visible) override {
        FForm.FUi->VerticalSplitter->setVisible(visible);
        FTree.TreeWidget().setVisible(visible);
        FForm.FUi->RightPanel->setVisible(visible);
        QTreeWidget& tree = FTree.TreeWidget();
        // isVisible also needs every parent shown, so the tree takes the focus only where it
        // really can.
        if (visible && tree.isVisible() && tree.isEnabled())
            tree.setFocus();
    }
    void SetPanesEnabled(bool enabled) override {
        FTree.TreeWidget().setEnabled(enabled);
        FRichView.setEnabled(enabled);
        FOriginalView.setEnabled(enabled);
    }

    void SetStatus(const std::string& text) override {
        FForm.FStatusForwarder->Flush(); // a text still on its way must not come after this one
        FForm.ShowStatus(FromAnsi(text));
    }
    void SetStatusUtf8(const std::string& text) override {
        FForm.FStatusForwarder->Flush();
        FForm.ShowStatus(QString::fromStdString(text));
    }
    void PostStatus(const std::string& text) override { FForm.FStatusForwarder->PostStatus(text); }
    void SetCounts(int questions, int incomplete) override { FForm.ShowCounts(questions, incomplete); }

    void ShowProgress(std::function<void()> onCancel) override {
        // A progress form that is still shown is destroyed first, so at most one exists at a time.
        HideProgress();
        FProgress = std::make_unique<TProgressBarForm>(&FForm);
        // The window's commands (F1 for the tutorial) work while this one has the keys.
        FProgress->addActions(FForm.actions());
        // The progress form is the connection's context, so the cancel handler goes away with the
        // form when HideProgress destroys it.
        QObject::connect(FProgress.get(), &TProgressBarForm::CancelRequested, FProgress.get(), std::move(onCancel));
        FForm.FProgressForm = FProgress.get();
        FProgress->show();
    }
    // The forwarder puts position of count onto the bar's 0 to 100, halves to even.
    void PostProgress(int position, int count) override { FForm.FStatusForwarder->PostProgress(position, count); }
    void HideProgress() override {
        // Cleared before the reset, so a progress event handled afterwards finds no form in
        // ShowProgress.
        FForm.FProgressForm = nullptr;
        FProgress.reset();
    }

    IExamTree& Tree() override { return FTree; }
    void ClearTree() override { FTree.Clear(); }
    void SetOnSelectionChange(std::function<void(IExamTree::TNode)> handler) override {
        FTree.SetOnSelectionChange(std::move(handler));
    }

    TRichDocument& FormattedDocument() override { return FRichView.Document(); }
    TRichDocument& OriginalDocument() override { return FOriginalView.Document(); }
    void ClearElement() override {
        FRichView.Clear();
        FOriginalView.Clear();
    }
    void ShowElement() override {
        for (TRichView* view : {&FRichView, &FOriginalView}) {
            view->Format();
            view->ScrollToTop();
        }
    }
    bool FindInElement(const std::string& text, int options) override {
        // Searching down starts at the start of the formatted element and searching up at its end,
        // so each call covers the element from one end.
        if (options & soDown)
            FRichView.SetCaretToStart();
        else
            FRichView.SetCaretToEnd();
        return FRichView.SearchText(text, options);
    }
    const TRVStyle* Style() const override { return &FRichView.Style(); }

private:
    TMainForm& FForm;
    TQtExamTree& FTree;
    TRichView& FRichView;
    TRichView& FOriginalView;
    std::unique_ptr<TProgressBarForm> FProgress; // exactly while a worker runs
};

TMainFormOptions TMainFormOptions::FromCommandLine(const QStringList& arguments) {
    TMainFormOptions options;
    options.ProgramFolder = ::ProgramFolder();
    options.ConfigFolder = ::ConfigFolder();
    options.Arguments = arguments;
    return options;
}

TMainForm::TMainForm(TMainFormOptions options)
    : FOptions(std::move(options)), FUi(std::make_unique<Ui::MainForm>()) {
    FUi->setupUi(this);
    // The designed client area is 691 x 511 below the menu bar.
    resize(691, 511 + menuBar()->sizeHint().height());
    // Centres the window on the primary screen's available area; without a screen it stays where
    // Qt placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Must come last: AfterConstruction runs FormCreate, which uses the widgets that setupUi made.
    AfterConstruction();
}

TMainForm::~TMainForm() {
    // FormDestroy does nothing when FSourceFile was never made, and it resets FSourceFile, so a
    // second run also returns at once.
    FormDestroy();
}

void TMainForm::FormCreate() {
    LayoutReady = false;
    // Checked once here. FPdfToHtmlPresent then decides the open dialog's filter, whether .pdf
    // drops are taken, and the warning in FormActivate.
    FPdfToHtmlPresent = FileExists(FOptions.ProgramFolder / PdfToHtmlName);

    // Nothing is loaded yet: only the workspace colour shows.
    QPalette workspace = FUi->ClientArea->palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Dark));
    FUi->ClientArea->setPalette(workspace);
    FUi->ClientArea->setAutoFillBackground(true);
    FUi->VerticalSplitter->hide();
    FUi->ExamTree->hide();
    FUi->RightPanel->hide();
    // On a resize the vertical splitter gives all change to the text side, keeping the tree width.
    // ApplyLayout then divides the text side by the saved ratio.
    FUi->VerticalSplitter->setStretchFactor(0, 0);
    FUi->VerticalSplitter->setStretchFactor(1, 1);
    FUi->VerticalSplitter->setSizes({200, 691 - 200 - 3});
    FUi->HorizontalSplitter->setStretchFactor(0, 1);
    FUi->HorizontalSplitter->setStretchFactor(1, 0);

    // The status panel takes the bar's spare width; the counts panel is permanent and stays at the
    // right end.
    FStatusPanel = new QLabel(this);
    FStatusPanel->setObjectName("StatusPanel");
    FStatusPanel->setMinimumWidth(200);
    FUi->StatusBar->addWidget(FStatusPanel, 1);
    FCountsPanel = new QLabel(this);
    FCountsPanel->setObjectName("CountsPanel");
    FUi->StatusBar->addPermanentWidget(FCountsPanel);
    FUi->StatusBar->setSizeGripEnabled(true);

    // The keyboard focus shows as a frame in the highlight colour, whichever pane has it.
    FUi->ExamTree->setStyleSheet("QTreeWidget { border: 2px solid palette(midlight); }"
                                 "QTreeWidget:focus { border: 2px solid palette(highlight); }");
    for (TRichView* view : {FUi->RichView, FUi->OriginalTextRichView})
        view->setStyleSheet("TRichView { border: 2px solid palette(midlight); }"
                            "TRichView:focus { border: 2px solid palette(highlight); }");
    setAcceptDrops(true);

    // Both views get FRVStyle, so the formatted and the original text are drawn with one style.
    FUi->RichView->SetStyle(FRVStyle);
    FUi->OriginalTextRichView->SetStyle(FRVStyle);
    FRichEditPopUpMenu = new QMenu(this);
    FRichEditPopUpMenu->setObjectName("RichEditPopUpMenu");
    FRichEditPopUpMenu->addAction(FUi->aEditCopy);
    FRichEditPopUpMenu->addAction(FUi->aEditSelectAll);
    FRichEditPopUpMenu->addSeparator();
    FRichEditPopUpMenu->addAction(FUi->aEditFind);
    // One popup menu serves both views. Its Copy and Select All act on whichever view has the
    // focus (FocusedView).
    FUi->RichView->SetPopupMenu(FRichEditPopUpMenu);
    FUi->OriginalTextRichView->SetPopupMenu(FRichEditPopUpMenu);

    FFindDialog = new TFindDialog(this);
    FFindDialog->setObjectName("FindDialog");
    connect(FFindDialog, &TFindDialog::FindRequested, this, [this] { FindDialogFind(); });

    // The store reads its language index from the same settings file. LocalizeQtForm without a
    // store uses FormatterLocalization, which FormDestroy clears before the store goes.
    FLocalization = std::make_unique<TFormatterLocalizationStore>(FOptions.ConfigFolder / SettingsFileName);
    FormatterLocalization = FLocalization.get();

    FSettings = std::make_unique<TFormatterSettings>();
    try {
        FSettings->LoadFromFile(FOptions.ConfigFolder / SettingsFileName);
    } catch (const std::exception&) {
        // An unreadable settings file leaves the defaults; the program still works.
    }
    // CreateWelcome needs the store for its text, so it runs here. LoadWindowState reads the
    // settings file and may replace the splitter sizes set above.
    CreateToolBar();
    CreateWelcome();
    LoadWindowState();

    FMRUList = std::make_unique<TMRUFileList>();
    FMRUList->AttachToMenu(FUi->miFile, FUi->aFileExit);
    FMRUList->SetFileName(FOptions.ConfigFolder / "mru.ini");
    FMRUList->SetIgnoreClicks([this] { return FSourceFile && FSourceFile->Busy(); });
    FMRUList->SetOnClick([this](const fs::path& file) { MRUFileClick(file); });

    FMessageTarget = std::make_unique<TQtMessageTarget>(*this);
    // The forwarder's signals run ShowProgress and ShowStatus on this thread; the adapter's
    // PostStatus and PostProgress go through it.
    FStatusForwarder = new TStatusForwarder(this);
    connect(FStatusForwarder, &TStatusForwarder::Progress, this,
            [this](int percent) { ShowProgress(percent); });
    connect(FStatusForwarder, &TStatusForwarder::Status, this,
            [this](const QString& text) { ShowStatus(text); });
    FExamTree = new TQtExamTree(*FUi->ExamTree, this);
    // Made after FExamTree, whose reference the adapter keeps, and before the source file that
    // drives it.
    FAdapter = std::make_unique<TWindowAdapter>(*this);

    FSourceFile = std::make_unique<TSourceFile>();
    // The source file gets its view, settings, message target and tool path before ConnectActions
    // lets any command reach it.
    FSourceFile->SetView(*FAdapter);
    FSourceFile->Settings = FSettings.get();
    FSourceFile->MessageTarget = FMessageTarget.get();
    FSourceFile->PDFToHTMLPath = FOptions.ProgramFolder / PdfToHtmlName;

    ConnectActions();
    connect(FUi->HorizontalSplitter, &QSplitter::splitterMoved, this, [this] { HorizontalSplitterMoved(); });
    // Runs on every focus change in the application, because Copy and Select All depend on which
    // view has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
    for (TRichView* view : {FUi->RichView, FUi->OriginalTextRichView})
        connect(view, &QTextEdit::selectionChanged, this, [this] { UpdateActions(); });
    for (QMenu* menu : {FUi->miFile, FUi->miEdit, FUi->miTools, FUi->miHelp, FRichEditPopUpMenu})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    // FSourceFile exists now, so this first update is not skipped by the null check in
    // UpdateActions.
    UpdateActions();
}

void TMainForm::ConnectActions() {
    // Ctrl+F4 is Close's second shortcut: it works, but the menu shows none.
    FUi->aFileClose->setShortcuts({QKeySequence(), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    const std::pair<QAction*, void (TMainForm::*)()> handlers[] = {
        {FUi->aFileImport, &TMainForm::aFileImportExecute},
        {FUi->aFileSaveAs, &TMainForm::aFileSaveAsExecute},
        {FUi->aFileClose, &TMainForm::aFileCloseExecute},
        {FUi->aFileRefresh, &TMainForm::aFileRefreshExecute},
        {FUi->aFileSettings, &TMainForm::aFileSettingsExecute},
        {FUi->aFileExit, &TMainForm::aFileExitExecute},
        {FUi->aEditCopy, &TMainForm::aEditCopyExecute},
        {FUi->aEditSelectAll, &TMainForm::aEditSelectAllExecute},
        {FUi->aEditFind, &TMainForm::aEditFindExecute},
        {FUi->aFindNext, &TMainForm::aFindNextExecute},
        {FUi->aEditNextIncomplete, &TMainForm::aEditNextIncompleteExecute},
        {FUi->aEditPreviousIncomplete, &TMainForm::aEditPreviousIncompleteExecute},
        {FUi->aToolsExtractImages, &TMainForm::aToolsExtractImagesExecute},
        {FUi->aHelpTutorial, &TMainForm::aHelpTutorialExecute},
        {FUi->aHelpAbout, &TMainForm::aHelpAboutExecute},
    };
    for (const auto& [action, handler] : handlers) {
        // The window's shortcuts work wherever the focus is inside it.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        // Every command is followed by UpdateActions, so the enabled commands match the state the
        // command left.
        connect(action, &QAction::triggered, this, [this, handler] {
            (this->*handler)();
            UpdateActions();
        });
    }
}

void TMainForm::FormActivate() {
    // Runs only once, though both the activation event and showEvent may queue it.
    if (FActivated)
        return;
    FActivated = true;
    if (!FPdfToHtmlPresent)
        ::ShowError(this, ReplaceAll(LocalizedText("MSG_PDF_NOT_SUPPORTED"), "pdftohtml.exe", PdfToHtmlName));
    if (!FOptions.Arguments.isEmpty())
        ImportFile(NormalizeFileName(QFile::encodeName(FOptions.Arguments.first()).toStdString()));
    FSourceFile->UpdateTitle();
    const int available = AvailableTextHeight();
    // Without a saved ratio, the current split sets it, with 0.3 while the panes have no height
    // yet. Example: a source pane of 120 out of 400 also gives 0.3.
    if (!FRatioRestored)
        FSourceTextRatio = available == 0 ? 0.3 : static_cast<double>(SourceTextHeight()) / available;
    ApplyLayout();
    // Set only after the first ApplyLayout, so resizes before activation do not apply a ratio that
    // was never set.
    LayoutReady = true;
    UpdateActions();
}

void TMainForm::FormDestroy() {
    if (!FSourceFile)
        return;
    // Focus and selection still change while the child widgets go; the window's parts are
    // gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    for (TRichView* view : {FUi->RichView, FUi->OriginalTextRichView})
        disconnect(view, nullptr, this, nullptr);
    // A worker may be waiting for this thread to fill the tree: let it finish first.
    while (FSourceFile->Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    try {
        // Both the settings and the window state go to the settings file in the configuration
        // folder; a failure in the first skips the second.
        FSettings->SaveToFile(FOptions.ConfigFolder / SettingsFileName);
        SaveWindowState();
    } catch (const std::exception&) {
        // The program is ending; there is no one left to tell.
    }
    FSourceFile.reset(); // removes the work folder
    FSettings.reset();
    // Cleared before the store is destroyed, so nothing reads the global after the store is gone.
    FormatterLocalization = nullptr;
    FLocalization.reset();
    FMRUList.reset(); // writes mru.ini, last
}

void TMainForm::ImportFile(const fs::path& fileName) {
    // A given name that does not exist is reported at once, before any dialog or save question. An
    // empty name opens the dialog instead.
    if (!fileName.empty() && !FileExists(fileName)) {
        ::ShowError(this, FormatWithFileName(LocalizedText("FILE_NOT_FOUND"), fileName));
        return;
    }
    // The file is asked for first: cancelling the dialog keeps the exam that is open.
    fs::path file = fileName;
    if (file.empty()) {
        TFileDialogRequest request;
        request.Title = LocalizedText("OPENDIALOG_TITLE");
        // PDF files are offered only when the pdftohtml tool was found in the program folder.
        if (FPdfToHtmlPresent)
            request.Filter = LocalizedText("ALL_TYPES_TITLE") + " (*.txt;*.pdf)|*.txt;*.pdf|" +
                             LocalizedText("PDF_FILE_TITLE") + " (*.pdf)|*.pdf|" +
                             LocalizedText("TXT_FILE_TITLE") + " (*.txt)|*.txt";
        else
            request.Filter = LocalizedText("TXT_FILE_TITLE") + " (*.txt)|*.txt";
        file = DialogService().GetOpenFileName(this, request);
        if (file.empty())
            return;
    }
    // Checked again, because the dialog may return a name that is not an existing regular file.
    if (!FileExists(file)) {
        ::ShowError(this, FormatWithFileName(LocalizedText("FILE_NOT_FOUND"), file));
        return;
    }
    // An open exam is closed first, with the save question. Cancelling keeps the open exam and
    // imports nothing.
    if (FSourceFile->Opened() && !CloseFile(true))
        return;
    FSourceFile->Open(file);
    UpdateActions();
}

bool TMainForm::CloseFile(bool askToSave) {
    if (!FSourceFile->Opened())
        return true;
    if (askToSave && FSourceFile->Modified()) {
        const int answer = AskYesNoCancel(this, LocalizedText("MSG_SAVE_CHANGES"));
        // Yes saves first, No closes without saving, and any other answer keeps the file open.
        if (answer == IDYES) {
            if (!SaveFileAs())
                return false;
            // The questions go only after the save has finished.
            UpdateActions();
            while (FSourceFile->Busy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // A save that failed (or a name that saves nothing) keeps the questions unsaved:
            // closing now would throw them away.
            if (FSourceFile->Modified())
                return false;
        } else if (answer != IDNO) {
            return false;
        }
    }
    FSourceFile->Close();
    UpdateActions();
    return true;
}

bool TMainForm::SaveFileAs() {
    TFileDialogRequest request;
    request.DefaultExt = "rtf";
    request.Filter = LocalizedText("RTF_FILE_TITLE") + " (*.rtf)|*.rtf|" + LocalizedText("TXT_FILE_TITLE") +
                     " (*.txt)|*.txt|" + LocalizedText("MOODLE_XML_FILE_TITLE") + " (*.xml)|*.xml|" +
                     LocalizedText("GIFT_FILE_TITLE") + " (*.gift)|*.gift|" +
                     LocalizedText("AIKEN_FILE_TITLE") + " (*.aiken)|*.aiken|" +
                     LocalizedText("QTI_FILE_TITLE") + " (*.zip)|*.zip";
    // The first filter, RTF, is selected. Each filter string alternates description and pattern,
    // separated by '|'.
    request.FilterIndex = 1;
    // The suggested name is the exam's base name plus "_formatted", placed in the source file's
    // folder.
    request.InitialFileName = FSourceFile->GetBaseName() + "_formatted";
    request.InitialFolder = FSourceFile->FileName().parent_path();
    fs::path file;
    for (;;) {
        file = DialogService().GetSaveFileName(this, request);
        if (file.empty())
            return false;
        // Asked here, on the name that will be written: the dialog knows only the name as typed,
        // and "AZ-900.v2_formatted" gets its ".rtf" after the dialog has closed.
        std::error_code ec;
        if (!fs::exists(file, ec) ||
            AskYesNo(this, FormatWithFileName(LocalizedText("MSG_OVERWRITE"), file)) == IDYES)
            break;
        // After a No, the dialog reopens on the rejected name and folder, so the user can change
        // it.
        request.InitialFolder = file.parent_path();
        request.InitialFileName = file.filename();
    }
    // CloseFile waits for Busy to clear after this call before it checks whether anything is left
    // unsaved.
    FSourceFile->SaveAs(file);
    UpdateActions();
    return true;
}

void TMainForm::DoFind() {
    // Looked for in the exam's own code page, so that every script can be found.
    const int codePage = FSourceFile->CodePage();
    // For Windows-1252 the dialog gives its own ANSI text; any other code page converts the
    // dialog's UTF-16 text.
    const std::string text = codePage == CpWindows1252 ? FFindDialog->FindTextAnsi()
                                                       : FromUtf16(FFindDialog->FindText().toStdU16String(), codePage);
    if (text.empty())
        return;
    const int options = FFindDialog->Options();
    // The formatted view is searched first, from its caret. Only when that fails does the search
    // pass to FSourceFile->FindNext.
    if (FUi->RichView->SearchText(text, options))
        return;
    if (FSourceFile->FindNext(text, options))
        return;
    // Without a closing quotation mark, as the program has always said it.
    ShowInformation(this, "Cannot find \"" + text + ".");
}

void TMainForm::FindDialogFind() {
    // Ignored while no file is open or work runs, since the find dialog can stay open through
    // both.
    if (LoadedAndIdle())
        DoFind();
}

int TMainForm::AvailableTextHeight() const {
    // A hidden panel has not been laid out: it will fill the client area when it shows.
    const int panelHeight =
        FUi->RightPanel->isVisible() ? FUi->RightPanel->height() : FUi->ClientArea->height();
    // The splitter handle is taken from the height the two views share. Example: a 500-pixel panel
    // with a 5-pixel handle leaves 495.
    return panelHeight - FUi->HorizontalSplitter->handleWidth();
}

int TMainForm::SourceTextHeight() const {
    // While the panel is hidden, the height ApplyLayout last set is used.
    return FUi->RightPanel->isVisible() ? FUi->OriginalTextRichView->height() : FSourceTextHeight;
}

void TMainForm::ApplyLayout() {
    const int available = AvailableTextHeight();
    // Example: 495 available at a ratio of 0.3 gives 148.5, which rounds to the even 148 in the
    // default rounding mode, leaving 347 for the formatted view.
    const int source = static_cast<int>(std::nearbyint(available * FSourceTextRatio)); // halves to even
    FSourceTextHeight = source;
    FUi->HorizontalSplitter->setSizes({available - source, source});
}

void TMainForm::FormResize() {
    // Until FormActivate has set the ratio, resizes leave the splitter alone.
    if (LayoutReady)
        ApplyLayout();
}

void TMainForm::HorizontalSplitterMoved() {
    const int available = AvailableTextHeight();
    // A zero height would divide by zero, so the last ratio is kept.
    if (available != 0) {
        FSourceTextHeight = FUi->OriginalTextRichView->height();
        FSourceTextRatio = static_cast<double>(FSourceTextHeight) / available;
    }
}

void TMainForm::MRUFileClick(const fs::path& file) {
    // Ignored while work runs; the recent-file list is also told to ignore clicks then.
    if (FSourceFile->Busy())
        return;
    ImportFile(file);
    UpdateActions();
}

void TMainForm::ShowProgress(int percent) {
    if (FProgressForm)
        FProgressForm->SetPosition(percent);
}

void TMainForm::ShowStatus(const QString& text) {
    FStatusPanel->setText(text);
    // Repainted at once, so the text shows before control returns to the event loop.
    FStatusPanel->repaint();
}

void TMainForm::ShowCounts(int questions, int incomplete) {
    // A negative question count clears the panel.
    if (questions < 0) {
        FCountsPanel->clear();
        return;
    }
    std::string text = LocalizedText(questions == 1 ? "STATUS_COUNTS_ONE" : "STATUS_COUNTS");
    // The first "%d" takes the question count and the second the incomplete count; a text with
    // fewer marks leaves the extra values out. Example: "%d questions, %d incomplete" with 40 and
    // 3 gives "40 questions, 3 incomplete".
    for (int value : {questions, incomplete})
        if (const auto at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(value));
    FCountsPanel->setText(FromAnsi(text));
}

void TMainForm::CreateToolBar() {
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName("MainToolBar");
    FToolBar->setWindowTitle("Toolbar");
    FToolBar->setMovable(false);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The desktop's icon theme first; the style's own pictures where the theme has none.
    // Without a desktop (a bare X session) Qt knows no theme: Adwaita, when there, is the one
    // the rest of a Debian desktop shows.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons",
                                                               QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        // The data folders' icon directories are added to the search path, so that the Adwaita
        // theme can be found there.
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName("Adwaita");
    }
    const struct {
        QAction* Action;
        const char* ThemeName;
        QStyle::StandardPixmap Fallback;
    } buttons[] = {
        {FUi->aFileImport, "document-open", QStyle::SP_DialogOpenButton},
        {FUi->aFileSaveAs, "document-save-as", QStyle::SP_DialogSaveButton},
        {FUi->aEditFind, "edit-find", QStyle::SP_FileDialogContentsView},
        {FUi->aFileSettings, "preferences-system", QStyle::SP_FileDialogDetailedView},
    };
    for (const auto& button : buttons) {
        // The theme's icon is used when the theme has one; otherwise the style's standard pixmap
        // is used.
        button.Action->setIcon(QIcon::fromTheme(button.ThemeName, style()->standardIcon(button.Fallback)));
        FToolBar->addAction(button.Action);
    }
    addToolBar(Qt::TopToolBarArea, FToolBar);
}

void TMainForm::CreateWelcome() {
    FWelcomeLabel = new QLabel(FUi->ClientArea);
    FWelcomeLabel->setObjectName("WelcomeLabel");
    // Shown as rich text, so the localized welcome may carry markup.
    FWelcomeLabel->setText(FromAnsi(LocalizedText("WELCOME_TEXT")));
    FWelcomeLabel->setTextFormat(Qt::RichText);
    FWelcomeLabel->setWordWrap(true);
    FWelcomeLabel->setMaximumWidth(520);
    FWelcomeLabel->setMargin(24);
    // A sheet in the base colour on the dark workspace, as an empty document would be.
    FWelcomeLabel->setAutoFillBackground(true);
    FWelcomeLabel->setBackgroundRole(QPalette::Base);
    FWelcomeLabel->setForegroundRole(QPalette::Text);
    // Centred in the client area over the dark workspace. UpdateActions hides it while a file is
    // open or work runs.
    FUi->ClientLayout->addWidget(FWelcomeLabel, 0, Qt::AlignCenter);
}

void TMainForm::LoadWindowState() {
    TIniFile ini(FOptions.ConfigFolder / SettingsFileName);
    // Without a "window" section, the designed size and centred position from the constructor
    // stay.
    if (!ini.SectionExists("window"))
        return;
    // Each missing key falls back to the current geometry.
    const QRect saved(ini.ReadInteger("window", "Left", x()), ini.ReadInteger("window", "Top", y()),
                      ini.ReadInteger("window", "Width", width()),
                      ini.ReadInteger("window", "Height", height()));
    // A place on a screen that is gone (a projector unplugged) would leave the window unseen.
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(saved);
    // A rectangle that meets no screen's available area, or is smaller than the minimum size, is
    // ignored.
    if (visible && saved.width() >= minimumWidth() && saved.height() >= minimumHeight())
        setGeometry(saved);
    if (ini.ReadBool("window", "Maximized", false))
        setWindowState(windowState() | Qt::WindowMaximized);
    const int tree = ini.ReadInteger("window", "TreeWidth", 200);
    // A non-positive width keeps the default sizes; the text side gets at least 1 pixel.
    if (tree > 0)
        FUi->VerticalSplitter->setSizes({tree, std::max(1, width() - tree - 3)});
    const int perMille = ini.ReadInteger("window", "SourceTextPerMille", -1);
    // Only 0 to 1000 is accepted. Example: 300 gives a ratio of 0.3 and marks it restored, so
    // FormActivate keeps it.
    if (perMille >= 0 && perMille <= 1000) {
        FSourceTextRatio = perMille / 1000.0;
        FRatioRestored = true;
    }
}

void TMainForm::SaveWindowState() {
    TIniFile ini(FOptions.ConfigFolder / SettingsFileName);
    // While maximized, the normal geometry is saved, so a later restore returns to the size the
    // user had before.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    ini.WriteInteger("window", "Left", normal.x());
    ini.WriteInteger("window", "Top", normal.y());
    ini.WriteInteger("window", "Width", normal.width());
    ini.WriteInteger("window", "Height", normal.height());
    ini.WriteBool("window", "Maximized", isMaximized());
    const QList<int> sizes = FUi->VerticalSplitter->sizes();
    // A collapsed or missing tree pane writes no TreeWidth.
    if (!sizes.isEmpty() && sizes.first() > 0)
        ini.WriteInteger("window", "TreeWidth", sizes.first());
    // Example: a ratio of 0.2999 is written as 300.
    ini.WriteInteger("window", "SourceTextPerMille", static_cast<int>(std::lround(FSourceTextRatio * 1000)));
    ini.UpdateFile();
}

fs::path TMainForm::DroppedFile(const QMimeData* data) const {
    // Only a single dropped item is taken, and nothing at all while work runs.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || FSourceFile->Busy())
        return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return {};
    const fs::path file = ToPath(url.toLocalFile());
    const std::string extension = LowerCaseExtension(file);
    // Only .txt files, and .pdf files when pdftohtml was found, are accepted.
    if (extension != ".txt" && (extension != ".pdf" || !FPdfToHtmlPresent))
        return {};
    return file;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // The same checks decide whether the cursor offers the drop and whether dropEvent takes it.
    if (!DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const fs::path file = DroppedFile(event->mimeData());
    if (file.empty())
        return;
    event->acceptProposedAction();
    // The save question and the import come after the drop has ended: the program the file
    // came from must not wait for our message boxes.
    QTimer::singleShot(0, this, [this, file] {
        // Busy is checked again when the timer fires, because work may have started since the
        // drop.
        if (!FSourceFile->Busy())
            ImportFile(file);
    });
}

bool TMainForm::event(QEvent* event) {
    if (auto* message = TWorkerMessageEvent::From(event)) {
        // What the workers said last belongs before their end.
        FStatusForwarder->Flush();
        // The message's WParam is passed unchanged to the handler that matches its identifier.
        if (message->MessageId() == WM_EXAM_TASK_DONE)
            FSourceFile->ExamTaskDone(message->WParam());
        else if (message->MessageId() == WM_PDF_IMPORT_DONE)
            FSourceFile->PDFImportDone(message->WParam());
        UpdateActions();
        // Worker messages are consumed here and never reach the base class.
        return true;
    }
    // Queued rather than called, so FormActivate runs after the activation has been handled;
    // FActivated keeps it from running twice.
    if (event->type() == QEvent::WindowActivate && !FActivated)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    return TFormatterUIStateMainForm::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    TFormatterUIStateMainForm::showEvent(event);
    // Not every platform activates a window that shows (the offscreen one in the tests).
    if (!FActivated)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing is refused while work runs, or when the save question is cancelled or the save
    // fails.
    if (FSourceFile->Busy() || !CloseFile(true))
        event->ignore();
    else
        event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    TFormatterUIStateMainForm::resizeEvent(event);
    FormResize();
}

QAction* TMainForm::Action(const char* name) const {
    // Found by object name anywhere below the window; null when there is no such action.
    return findChild<QAction*>(name);
}

QMenu* TMainForm::Menu(const char* name) const {
    return findChild<QMenu*>(name);
}

TRichView* TMainForm::RichView() const {
    return FUi->RichView;
}

TRichView* TMainForm::OriginalTextRichView() const {
    return FUi->OriginalTextRichView;
}

// Commands.

void TMainForm::aFileImportExecute() {
    ImportFile({});
}

void TMainForm::aFileSaveAsExecute() {
    SaveFileAs();
}

void TMainForm::aFileCloseExecute() {
    CloseFile(true);
}

void TMainForm::aFileRefreshExecute() {
    FSourceFile->Refresh();
}

void TMainForm::aFileSettingsExecute() {
    // The options reach orvane.ini when the window goes, not here.
    bool changed = false;
    // Refreshes only when the dialog was accepted, reported a change, and a file is open.
    if (TSettingsForm::Execute(this, *FSettings, changed) && changed && FSourceFile->Opened())
        FSourceFile->Refresh(); // unsaved questions go without a question: the user asked for it
}

void TMainForm::aFileExitExecute() {
    close();
}

void TMainForm::aEditCopyExecute() {
    // Acts on the focused view; with the focus elsewhere, nothing happens.
    if (TRichView* view = FocusedView())
        view->CopySelection();
}

void TMainForm::aEditSelectAllExecute() {
    if (TRichView* view = FocusedView()) {
        view->selectAll();
        view->viewport()->update();
    }
}

void TMainForm::aEditFindExecute() {
    FFindDialog->show();
    FFindDialog->raise();
    FFindDialog->activateWindow();
}

void TMainForm::aFindNextExecute() {
    // Without a search text, Find Next opens the dialog instead.
    if (!FFindDialog->FindText().isEmpty())
        DoFind();
    else
        aEditFindExecute();
}

void TMainForm::aEditNextIncompleteExecute() {
    GoToIncomplete(true);
}

void TMainForm::aEditPreviousIncompleteExecute() {
    GoToIncomplete(false);
}

void TMainForm::GoToIncomplete(bool down) {
    TExam* exam = FSourceFile->Exam();
    // Does nothing without an open, idle exam that has questions, which also keeps the modulo
    // below from dividing by zero.
    if (!LoadedAndIdle() || !exam || exam->QuestionCount() == 0)
        return;
    const int count = exam->QuestionCount();
    // The position of the selected node: -1 for the root or none, else its question.
    int current = -1;
    // A child item's position under its parent is taken as the question index; the root item has
    // no parent.
    if (const QTreeWidgetItem* item = FUi->ExamTree->currentItem(); item && item->parent())
        current = item->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(item));
    // Without a selected question, the search starts just before the first question going down, or
    // just after the last going up.
    const int start = current >= 0 ? current : (down ? -1 : count);
    for (int step = 1; step <= count; ++step) {
        // Adding count before the second modulo keeps k in 0 to count-1 when stepping up goes
        // below zero. Example: count 5, start 1, up, step 2 gives -1, then (-1 % 5 + 5) % 5 = 4.
        // The loop visits each question once and ends on the current one.
        const int k = ((down ? start + step : start - step) % count + count) % count;
        TQuestion& question = exam->Question(k);
        if (question.IsComplete())
            continue;
        FExamTree->Select(question.Node());
        return;
    }
    // Reached only when every question, the selected one included, is complete.
    ShowInformation(this, LocalizedText("MSG_NO_INCOMPLETE_QUESTION"));
}

void TMainForm::aToolsExtractImagesExecute() {
    if (FindPdfImages(FOptions.ProgramFolder).empty()) {
        ::ShowError(
            this, "The file \"pdfimages\" was not found. This file is required to extract images from PDF.");
        return;
    }
    TExtractImages::Execute(this, FOptions.ProgramFolder);
}

void TMainForm::aHelpTutorialExecute() {
    // The desktop's opener reports success once it has started, found or not: look first.
    const fs::path tutorial = FOptions.ProgramFolder / "tutorial.html";
    if (!FileExists(tutorial) || !ShellOpen(tutorial.string()))
        ::ShowError(this, LocalizedText("BROWSER_ERROR"));
}

void TMainForm::aHelpAboutExecute() {
    TAboutForm about(this);
    about.exec();
}

// Enabling.

bool TMainForm::LoadedAndIdle() const {
    return FSourceFile && FSourceFile->Opened() && !FSourceFile->Busy();
}

TRichView* TMainForm::FocusedView() const {
    if (FUi->RichView->hasFocus())
        return FUi->RichView;
    if (FUi->OriginalTextRichView->hasFocus())
        return FUi->OriginalTextRichView;
    return nullptr;
}

void TMainForm::UpdateActions() {
    // Signals that arrive before FormCreate has made the source file, or after FormDestroy has
    // dropped it, do nothing.
    if (!FSourceFile)
        return;
    aFileImportUpdate();
    aFileSaveAsUpdate();
    aFileCloseUpdate();
    aFileRefreshUpdate();
    aFileSettingsUpdate();
    aFileExitUpdate();
    aEditCopyUpdate();
    aEditSelectAllUpdate();
    aEditFindUpdate();
    aFindNextUpdate();
    aEditIncompleteUpdate();
    aHelpAboutUpdate();
    // The welcome text stands where the exam will be.
    FWelcomeLabel->setVisible(!FSourceFile->Opened() && !FSourceFile->Busy());
}

void TMainForm::aFileImportUpdate() {
    FUi->aFileImport->setEnabled(!FSourceFile->Busy());
}

void TMainForm::aFileSaveAsUpdate() {
    FUi->aFileSaveAs->setEnabled(LoadedAndIdle());
}

void TMainForm::aFileCloseUpdate() {
    FUi->aFileClose->setEnabled(LoadedAndIdle());
}

void TMainForm::aFileRefreshUpdate() {
    FUi->aFileRefresh->setEnabled(LoadedAndIdle());
}

void TMainForm::aFileSettingsUpdate() {
    FUi->aFileSettings->setEnabled(!FSourceFile->Busy());
}

void TMainForm::aFileExitUpdate() {
    FUi->aFileExit->setEnabled(!FSourceFile->Busy());
}

void TMainForm::aEditCopyUpdate() {
    const TRichView* view = FocusedView();
    // Copy needs a visible, focused view with a selection, and no work running.
    FUi->aEditCopy->setEnabled(view && view->isVisible() && view->HasSelection() && !FSourceFile->Busy());
}

void TMainForm::aEditSelectAllUpdate() {
    FUi->aEditSelectAll->setEnabled(FocusedView() && LoadedAndIdle());
}

void TMainForm::aEditFindUpdate() {
    FUi->aEditFind->setEnabled(LoadedAndIdle());
}

void TMainForm::aFindNextUpdate() {
    FUi->aFindNext->setEnabled(LoadedAndIdle());
}

void TMainForm::aEditIncompleteUpdate() {
    FUi->aEditNextIncomplete->setEnabled(LoadedAndIdle());
    FUi->aEditPreviousIncomplete->setEnabled(LoadedAndIdle());
}

void TMainForm::aHelpAboutUpdate() {
    FUi->aHelpAbout->setEnabled(!FSourceFile->Busy());
}
