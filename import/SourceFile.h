#pragma once
// The controller of the one source file the program works on: it owns the exam built from
// the file, starts the workers that import and save it, keeps the busy state with its progress
// window, fills and empties the tree and the two text views, writes the status bar and the
// title, and starts the designer program after a save when the settings ask for it.
//
// It decides nothing about parsing or export; the exam and the workers do. It reaches the
// window only through ISourceFileView; until a window attaches, a view that shows nothing
// stands in.
#include "import/SourceFileView.h"
#include "model/ExamTree.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

class TExam;
class TExamAsyncRunner;
class TPDFAsyncRunner;
class TFormatterSettings;
class IMessageTarget;

// text with its first "%s" replaced by file (in the text code page).
std::string FormatWithFileName(std::string_view text, const std::filesystem::path& file);

// The status text after a learning-platform save: how many questions went in, and how many
// were left out when there were any.
std::string PlatformSaveStatus(int written, int skipped);

// The extension from the last dot of path's name part, in lower case ("" when none).
std::string LowerCaseExtension(const std::filesystem::path& path);

// The designer's argument vector for savedFile: the program, "/i:" and the file, "/id", and
// the numbering switch ("/nf1" to "/nf4") when the numbering format has one.
std::vector<std::string> DesignerArguments(const std::string& designerExe,
                                           const std::filesystem::path& savedFile, int numberingFormat);

// Raised on the worker thread at its next progress report once the user cancelled.
class ECancelled : public std::runtime_error {
public:
    ECancelled() : std::runtime_error("cancelled by the user") {}
};

class TSourceFile {
public:
    TSourceFile();
    // Removes the work folder with the converted files. The window lets no worker run then.
    ~TSourceFile();
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    // Assigned once by the main window after creation; none of them is owned.
    TFormatterSettings* Settings = nullptr;
    // Where the workers post their completion messages.
    IMessageTarget* MessageTarget = nullptr;
    // The work folder of PDF imports and our pdftohtml; the program's own unless set.
    std::filesystem::path WorkFolder;
    std::filesystem::path PDFToHTMLPath;

    // The window from now on, not owned; its tree's selection changes show the element in its
    // views. Attached before any work starts.
    void SetView(ISourceFileView& view);

    // Imports a ".txt" or ".pdf" file (any letter case); any other name does nothing.
    // Not busy, nothing opened.
    void Open(const std::filesystem::path& path);
    void Refresh(); // Close, then Open(FileName)
    void Close();
    // Saves as ".txt" or ".rtf", or a learning-platform format (".xml", ".gift", ".aiken",
    // ".zip"), any letter case; any other name does nothing. Opened, not busy.
    void SaveAs(const std::filesystem::path& path);
    // Selects the next (soDown) or previous element after the selected tree item that holds
    // text and searches it in the formatted view; false when there is no such element.
    // text in the exam's code page (CodePage: Windows-1252 without an exam).
    bool FindNext(const std::string& text, int options);
    int CodePage() const;
    // Asks the running worker to stop at its next progress report: an import leaves the window
    // empty, a save leaves the target as it was. Nothing happens when no worker runs.
    void Cancel();
    bool CancelRequested() const { return FCancelRequested; }
    std::string GetBaseName() const;
    void UpdateTitle();

    // The completion messages, on the user-interface thread: result 1 success, 0 failure.
    void ExamTaskDone(std::intptr_t result);
    void PDFImportDone(std::intptr_t result);

    // The handlers the controller installs; progress and status run on the worker threads.
    void DoProgress(std::int32_t position, std::int32_t count);
    void DoStatus(const std::string& text);
    void TreeChange(IExamTree::TNode node);

    bool Opened() const { return FOpened; }
    bool Modified() const { return FModified; }
    bool Busy() const { return FBusy; }
    const std::filesystem::path& FileName() const { return FFileName; }
    TExam* Exam() const { return FExam.get(); }

private:
    void OpenText();
    void OpenPDF();
    void SaveToTXT(const std::filesystem::path& path);
    void SaveToRTF(const std::filesystem::path& path);
    void StartSave(std::uint8_t operation, const std::filesystem::path& path);
    void CreateExam();
    void BeginProcessing();
    void EndProcessing();
    void ImportFailed(const std::string& cause);
    void ShowResult();
    void ClearViews();
    void LaunchDesigner(const std::filesystem::path& savedFile);
    // The localized text with the file's name, and below it what went wrong when that is known.
    void ShowError(std::string_view textKey, const std::filesystem::path& file, const std::string& cause);
    void TellWhenNoQuestion();
    void ShowCounts();

    bool FOpened = false;
    bool FModified = false;
    std::filesystem::path FFileName;
    bool FBusy = false; // the progress window is shown exactly while busy
    std::atomic<bool> FCancelRequested = false; // read by the worker at every progress report
    std::unique_ptr<TNullSourceFileView> FNullView; // until a window attaches
    ISourceFileView* FView;
    std::unique_ptr<TExam> FExam;
    std::unique_ptr<TExamAsyncRunner> FExamRunner;
    std::unique_ptr<TPDFAsyncRunner> FPDFRunner;
    IExamTree::TNode FShownNode = nullptr; // the node the views show
};
