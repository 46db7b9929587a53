#pragma once
// The program's main window. It owns the settings, the localization store, the recently-used
// list and the source file controller, wires the controller to its tree, views, status bar and
// splitters, maps every menu command to an action, and hands the workers' completion messages
// to the controller. It decides when a file may be opened, closed, saved or searched, and what
// the user is asked or told on the way.
#include "platform/RtfWriter.h"
#include "shell/FormatterUIStateFormUnit.h"

#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>

namespace Ui {
class MainForm;
}
class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QMenu;
class QToolBar;
class TFindDialog;
class TFormatterLocalizationStore;
class TFormatterSettings;
class TMRUFileList;
class TProgressBarForm;
class TQtExamTree;
class TQtMessageTarget;
class TRichView;
class TSourceFile;
class TStatusForwarder;

// Where the window finds its files, and the command line it imports from.
struct TMainFormOptions {
    std::filesystem::path ProgramFolder; // pdftohtml, pdfimages, tutorial.html
    std::filesystem::path ConfigFolder;  // orvane.ini, mru.ini and the list files
    QStringList Arguments;               // without the program's name

    // The running program's folders; arguments as given after the program's name.
    static TMainFormOptions FromCommandLine(const QStringList& arguments);
};

class TMainForm : public TFormatterUIStateMainForm {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormOptions options);
    ~TMainForm() override;

    // Imports the named file, or asks for one when the name is empty.
    void ImportFile(const std::filesystem::path& fileName);
    // Closes the loaded file, asking first whether to save unsaved questions when askToSave;
    // true when the file was closed or nothing was loaded.
    bool CloseFile(bool askToSave);
    // Runs the Save As dialog and starts the save; true when the user chose a file.
    bool SaveFileAs();
    void DoFind();
    void ApplyLayout();
    // Selects the next (down) or previous question that is not complete, from the selected
    // node on and around the end; says so when every question is complete.
    void GoToIncomplete(bool down);

    // Enables every action by the controller's state and the focus.
    void UpdateActions();

    TSourceFile& SourceFile() const { return *FSourceFile; }
    TFormatterSettings& Settings() const { return *FSettings; }
    TMRUFileList& MRUList() const { return *FMRUList; }
    TFindDialog& FindDialog() const { return *FFindDialog; }
    TProgressBarForm* ProgressForm() const { return FProgressForm; }
    QAction* Action(const char* name) const;
    QMenu* Menu(const char* name) const;
    QMenu* RichEditPopUpMenu() const { return FRichEditPopUpMenu; }
    TRichView* RichView() const;
    TRichView* OriginalTextRichView() const;
    QLabel* StatusPanel() const { return FStatusPanel; }
    QLabel* CountsPanel() const { return FCountsPanel; }
    QLabel* WelcomeLabel() const { return FWelcomeLabel; }
    QToolBar* ToolBar() const { return FToolBar; }
    double SourceTextRatio() const { return FSourceTextRatio; }
    bool PdfToHtmlPresent() const { return FPdfToHtmlPresent; }
    const TMainFormOptions& Options() const { return FOptions; }

protected:
    void FormCreate() override;
    void FormActivate();
    void FormDestroy();
    void FormResize();
    void HorizontalSplitterMoved();
    void FindDialogFind();

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // the close query
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class TWindowAdapter;
    friend class TWindowAdapter;

    void ConnectActions();
    void aFileImportExecute();
    void aFileSaveAsExecute();
    void aFileCloseExecute();
    void aFileRefreshExecute();
    void aFileSettingsExecute();
    void aFileExitExecute();
    void aEditCopyExecute();
    void aEditSelectAllExecute();
    void aEditFindExecute();
    void aFindNextExecute();
    void aEditNextIncompleteExecute();
    void aEditPreviousIncompleteExecute();
    void aToolsExtractImagesExecute();
    void aHelpTutorialExecute();
    void aHelpAboutExecute();
    void aFileImportUpdate();
    void aFileSaveAsUpdate();
    void aFileCloseUpdate();
    void aFileRefreshUpdate();
    void aFileSettingsUpdate();
    void aFileExitUpdate();
    void aEditCopyUpdate();
    void aEditSelectAllUpdate();
    void aEditFindUpdate();
    void aFindNextUpdate();
    void aEditIncompleteUpdate();
    void aHelpAboutUpdate();

    bool LoadedAndIdle() const;
    TRichView* FocusedView() const; // RichView or OriginalTextRichView with the focus, else none
    int AvailableTextHeight() const;
    int SourceTextHeight() const;
    void MRUFileClick(const std::filesystem::path& file);
    void ShowProgress(int percent);
    void ShowStatus(const QString& text);
    void ShowCounts(int questions, int incomplete);
    void CreateToolBar();
    void CreateWelcome();
    // Size, place and pane shares of the last run, from the [window] section of orvane.ini.
    void LoadWindowState();
    void SaveWindowState();
    // The file of a drag that the window can import, or an empty path.
    std::filesystem::path DroppedFile(const QMimeData* data) const;

    TMainFormOptions FOptions;
    std::unique_ptr<Ui::MainForm> FUi;
    TRVStyle FRVStyle;
    std::unique_ptr<TFormatterLocalizationStore> FLocalization;
    std::unique_ptr<TFormatterSettings> FSettings;
    std::unique_ptr<TMRUFileList> FMRUList;
    std::unique_ptr<TQtMessageTarget> FMessageTarget;
    TStatusForwarder* FStatusForwarder = nullptr; // child of the window
    TQtExamTree* FExamTree = nullptr;             // child of the window
    std::unique_ptr<TWindowAdapter> FAdapter;
    std::unique_ptr<TSourceFile> FSourceFile;
    TFindDialog* FFindDialog = nullptr;  // child of the window
    QMenu* FRichEditPopUpMenu = nullptr; // child of the window
    QLabel* FStatusPanel = nullptr;
    QLabel* FCountsPanel = nullptr;
    QLabel* FWelcomeLabel = nullptr;
    QToolBar* FToolBar = nullptr;
    TProgressBarForm* FProgressForm = nullptr; // while busy; owned by the window adapter
    bool FPdfToHtmlPresent = false;
    bool FActivated = false;
    bool LayoutReady = false;
    bool FRatioRestored = false; // the source-text share came from the last run
    double FSourceTextRatio = 0.3;
    int FSourceTextHeight = 240; // what the source-text view was last given
};
