#include "import/SourceFile.h"

#include "import/PDFFile.h"
#include "import/PDFWorkFolder.h"
#include "model/Exam.h"
#include "platform/Ascii.h"
#include "platform/CodePage.h"
#include "platform/MessageTarget.h"
#include "platform/Process.h"
#include "platform/RegExpr.h"
#include "platform/RichDocument.h"
#include "platform/ScopeExit.h"
#include "settings/FormatterSettings.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/Routines.h"

#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The name part of a path, whichever separator it uses.
std::string NamePart(const fs::path& path) {
    const std::string text = path.string();
    const auto slash = text.find_last_of("/\\:");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

void AddPlainText(TRichDocument& document, const TStrings& lines) {
    for (const std::string& line : lines)
        document.AddText(line, TextStyleNormal, true, ParaStyleLeft);
}

} // namespace

std::string FormatWithFileName(std::string_view text, const fs::path& file) {
    std::string result(text);
    const auto at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, Utf8ToWin1252(file.string()));
    return result;
}

std::string PlatformSaveStatus(int written, int skipped) {
    std::string text = LocalizedText(skipped > 0 ? "PLATFORM_SAVED_SKIPPED" : "PLATFORM_SAVED");
    for (int value : {written, skipped})
        if (const auto at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(value));
    return text;
}

std::string LowerCaseExtension(const fs::path& path) {
    const std::string name = NamePart(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    return ToLowerAscii(name.substr(dot));
}

std::vector<std::string> DesignerArguments(const std::string& designerExe, const fs::path& savedFile,
                                           int numberingFormat) {
    std::vector<std::string> argv{designerExe, "/i:" + savedFile.string(), "/id"};
    if (numberingFormat >= 1 && numberingFormat <= 4)
        argv.push_back("/nf" + std::to_string(numberingFormat));
    return argv;
}

TSourceFile::TSourceFile()
    : WorkFolder(GetWorkFolder()), PDFToHTMLPath(DefaultPDFToHTMLPath()),
      FNullView(std::make_unique<TNullSourceFileView>()), FView(FNullView.get()) {}

TSourceFile::~TSourceFile() {
    // A worker still running would use the exam we are about to free.
    if (FExamRunner)
        FExamRunner->WaitFor();
    if (FPDFRunner)
        FPDFRunner->WaitFor();
    RemoveWorkFolder(WorkFolder);
}

void TSourceFile::SetView(ISourceFileView& view) {
    FView = &view;
    FNullView.reset();
    view.SetOnSelectionChange([this](IExamTree::TNode node) {
        try {
            TreeChange(node);
        } catch (const std::exception&) {
            // An element that cannot be shown (a picture that is no JPEG) leaves the views
            // with what was added before it; the selection itself stands.
        }
    });
}

void TSourceFile::Open(const fs::path& path) {
    // Compared without letter case: EXAM.PDF is as much a PDF file as exam.pdf.
    const std::string extension = LowerCaseExtension(path);
    if (extension != ".txt" && extension != ".pdf")
        return;
    FFileName = path;
    if (extension == ".txt")
        OpenText();
    else
        OpenPDF();
}

void TSourceFile::CreateExam() {
    BeginProcessing();
    FExam = std::make_unique<TExam>();
    FExam->Settings = Settings;
    FExam->OnProgress = [this](TExam&, std::int32_t position, std::int32_t count) {
        DoProgress(position, count);
    };
    FExam->OnStatus = [this](TExam&, const std::string& text) { DoStatus(text); };
}

void TSourceFile::OpenText() {
    CreateExam();
    FExamRunner = std::make_unique<TExamAsyncRunner>(true, MessageTarget);
    FExamRunner->MessageId = WM_EXAM_TASK_DONE;
    FExamRunner->Exam = FExam.get();
    FExamRunner->ExamTree = &FView->Tree();
    FExamRunner->Operation = TExamAsyncRunner::OpImport;
    FExamRunner->SourceFileName = FFileName;
    FExamRunner->Start();
}

void TSourceFile::OpenPDF() {
    CreateExam();
    FPDFRunner = std::make_unique<TPDFAsyncRunner>(true, MessageTarget);
    FPDFRunner->MessageId = WM_PDF_IMPORT_DONE;
    FPDFRunner->Exam = FExam.get();
    FPDFRunner->ExamTree = &FView->Tree();
    FPDFRunner->PDFFileName = FFileName;
    FPDFRunner->PDFToHTMLPath = PDFToHTMLPath;
    FPDFRunner->OnProgress = [this](TPDFToHTMLWrapper&, std::int32_t page, std::int32_t pages) {
        DoProgress(page, pages);
    };
    TPDFWorkFiles files;
    try {
        files = PreparePDFWorkFiles(fs::absolute(FFileName), WorkFolder, PDFConversionOptions(Settings));
    } catch (const std::exception& e) {
        // Without a safe work folder there is nothing the worker could convert into.
        FPDFRunner.reset();
        ImportFailed(e.what());
        return;
    }
    FPDFRunner->HTMLFileName = files.HTMLFileName;
    FPDFRunner->PlainTextFileName = files.PlainTextFileName;
    FPDFRunner->Start();
}

void TSourceFile::BeginProcessing() {
    FView->SetPanesEnabled(false);
    FCancelRequested = false;
    FView->ShowProgress([this] { Cancel(); });
    FView->SetBusyCursor(true);
    FBusy = true;
}

void TSourceFile::EndProcessing() {
    FView->HideProgress();
    FView->SetPanesEnabled(true);
    FView->SetBusyCursor(false);
    FBusy = false;
}

void TSourceFile::ImportFailed(const std::string& cause) {
    EndProcessing();
    Close();
    // The window is empty again: say why, or the user is left guessing.
    ShowError("MSG_IMPORT_FAILED", FFileName, cause);
}

void TSourceFile::ExamTaskDone(std::intptr_t result) {
    if (!FExamRunner)
        return;
    const std::uint8_t operation = FExamRunner->Operation;
    const fs::path target = FExamRunner->TargetFileName;
    const bool cancelled = result != 1 && FCancelRequested;
    bool failed = false;
    if (cancelled) {
        // What the user asked for is no failure: no error box, the status bar says it.
        EndProcessing();
        if (operation == TExamAsyncRunner::OpImport) {
            Close();
            FView->SetStatus(LocalizedText("STATUS_IMPORT_CANCELLED"));
        } else {
            FView->SetStatus(FormatWithFileName(LocalizedText("STATUS_SAVE_CANCELLED"), target));
        }
    } else if (operation == TExamAsyncRunner::OpImport) {
        if (result == 1) {
            FModified = true;
            ShowResult();
            EndProcessing();
            TellWhenNoQuestion();
        } else {
            EndProcessing();
            Close();
            failed = true;
        }
    } else {
        EndProcessing();
        if (result == 1) {
            FModified = false;
            // The designer reads only its own text and RTF files. The saving text must not
            // stay as if the work went on.
            if (operation == TExamAsyncRunner::OpSaveToPlatform) {
                FView->SetStatus(
                    PlatformSaveStatus(FExamRunner->PlatformResult.Written, FExamRunner->PlatformResult.Skipped));
            } else {
                FView->SetStatus(FormatWithFileName(LocalizedText("STATUS_SAVED"), target));
                LaunchDesigner(target);
            }
        } else {
            FView->SetStatus(std::string());
            failed = true;
        }
    }
    const std::string cause = FExamRunner->ErrorMessage;
    FExamRunner.reset(); // waits for the thread to end
    if (failed && operation == TExamAsyncRunner::OpImport)
        ShowError("MSG_IMPORT_FAILED", FFileName, cause);
    else if (failed)
        ShowError("MSG_SAVE_FAILED", target, cause); // the file was not written: the user must know
}

void TSourceFile::PDFImportDone(std::intptr_t result) {
    if (!FPDFRunner)
        return;
    if (result == 1) {
        EndProcessing();
        ShowResult();
        FModified = true;
        const std::string note = FPDFRunner->PageNote();
        FPDFRunner.reset();
        // Questions on scanned or damaged pages are missing from the tree: the user must know why.
        if (!note.empty())
            FView->ShowInformation(Utf8ToWin1252(FFileName.filename().string()) + ":\r\n\r\n" + note);
        else
            TellWhenNoQuestion();
    } else {
        const bool cancelled = FCancelRequested;
        EndProcessing();
        Close();
        const std::string cause = FPDFRunner->ErrorMessage;
        FPDFRunner.reset();
        if (cancelled)
            FView->SetStatus(LocalizedText("STATUS_IMPORT_CANCELLED"));
        else
            ShowError("MSG_IMPORT_FAILED", FFileName, cause);
    }
}

// An import that found no question succeeded, but the user sees an empty tree: say which
// setting or format to try.
void TSourceFile::TellWhenNoQuestion() {
    if (!FExam || FExam->QuestionCount() > 0)
        return;
    const bool recognising = Settings && Settings->AutoDetectStyle;
    FView->ShowInformation(FormatWithFileName(
        LocalizedText(recognising ? "MSG_NO_QUESTION_RECOGNISED" : "MSG_NO_QUESTION_CLASSIC"), FFileName));
}

void TSourceFile::ShowResult() {
    FView->SetStatus(std::string());
    if (FExam) {
        // The style quotes the dump's labels in any script: the line goes to the bar in UTF-8.
        FView->SetStatusUtf8(Win1252ToUtf8(FExam->QuestionNumberPattern()) + FExam->ScanSummary());
    }
    ShowCounts();
    FView->SetBusyCursor(false);
    FView->AddRecentFile(FFileName);
    FOpened = true;
    UpdateTitle();
    FView->SetPanesVisible(true);
}

void TSourceFile::ShowCounts() {
    if (!FExam) {
        FView->SetCounts(-1, 0);
        return;
    }
    int incomplete = 0;
    for (int k = 0; k < FExam->QuestionCount(); ++k)
        if (!FExam->Question(k).IsComplete())
            ++incomplete;
    FView->SetCounts(FExam->QuestionCount(), incomplete);
}

void TSourceFile::ClearViews() {
    FView->ClearTree();
    FView->ClearElement();
    FShownNode = nullptr;
}

void TSourceFile::Close() {
    FView->SetPanesVisible(false);
    FView->SetStatus(std::string());
    FExam.reset();
    ShowCounts();
    ClearViews();
    FModified = false;
    FOpened = false;
    UpdateTitle();
}

void TSourceFile::Refresh() {
    Close();
    Open(FFileName);
}

void TSourceFile::SaveAs(const fs::path& path) {
    const std::string extension = LowerCaseExtension(path);
    if (extension == ".txt")
        SaveToTXT(path);
    else if (extension == ".rtf")
        SaveToRTF(path);
    else if (PlatformFormatOf(path))
        StartSave(TExamAsyncRunner::OpSaveToPlatform, path);
}

void TSourceFile::SaveToTXT(const fs::path& path) {
    StartSave(TExamAsyncRunner::OpSaveToTxt, path);
}

void TSourceFile::SaveToRTF(const fs::path& path) {
    StartSave(TExamAsyncRunner::OpSaveToRtf, path);
}

void TSourceFile::StartSave(std::uint8_t operation, const fs::path& path) {
    BeginProcessing();
    FExamRunner = std::make_unique<TExamAsyncRunner>(true, MessageTarget);
    FExamRunner->MessageId = WM_EXAM_TASK_DONE;
    FExamRunner->Exam = FExam.get();
    FExamRunner->Operation = operation;
    FExamRunner->TargetFileName = path;
    FExamRunner->SourceFileName = FFileName; // names the platform formats' category
    if (operation == TExamAsyncRunner::OpSaveToRtf)
        FExamRunner->Style = FView->Style();
    FExamRunner->Start();
}

void TSourceFile::LaunchDesigner(const fs::path& savedFile) {
    if (!Settings || !Settings->LaunchDesignerAfterSaving)
        return;
    const fs::path designer(Settings->DesignerExeLocation);
    std::error_code ec;
    if (designer.empty() || !fs::is_regular_file(designer, ec))
        return;
    try {
        // An argument vector: neither the program's path nor the file name is ever parsed
        // by a shell.
        StartDetachedProcess(
            DesignerArguments(Settings->DesignerExeLocation, savedFile, Settings->ExportNumberingFormat));
    } catch (const std::exception&) {
        // The designer is a convenience after the save, which has succeeded.
    }
}

void TSourceFile::UpdateTitle() {
    const std::string title =
        FOpened ? "Orvane - " + Utf8ToWin1252(NamePart(FFileName)) : std::string("Orvane");
    FView->SetTitle(title);
}

std::string TSourceFile::GetBaseName() const {
    return ExtractFileNameOnly(FFileName);
}

void TSourceFile::Cancel() {
    if (FBusy)
        FCancelRequested = true;
}

void TSourceFile::DoProgress(std::int32_t position, std::int32_t count) {
    // The worker unwinds from here; the exam and the saves leave nothing half done behind.
    if (FCancelRequested)
        throw ECancelled();
    // Runs on the worker thread; the window exists from before the worker started until after
    // its completion message, so it is there for every report.
    FView->PostProgress(position, count);
}

void TSourceFile::DoStatus(const std::string& text) {
    FView->PostStatus(text);
}

void TSourceFile::TreeChange(IExamTree::TNode node) {
    TRegExpr regExpr; // finds the picture markers
    regExpr.SetModifierI(true);
    FView->SetBusyCursor(true);
    const TScopeExit idle([this] { FView->SetBusyCursor(false); });
    FShownNode = node;
    FView->ClearElement();
    // What was added shows even when an element fails halfway.
    const TScopeExit shown([this] { FView->ShowElement(); });
    if (!node || !FExam)
        return;
    // The root node carries no element of its own: it stands for the exam and shows the
    // description.
    TTextArea* area = FView->Tree().Data(node);
    if (!area && node == FExam->RootNode())
        area = FExam->Description();
    if (!area)
        return;
    FView->FormattedDocument().CodePage = FExam->CodePage();
    area->Render(regExpr, FView->FormattedDocument(), true);
    FView->OriginalDocument().CodePage = FExam->CodePage();
    AddPlainText(FView->OriginalDocument(), area->SourceText());
}

int TSourceFile::CodePage() const {
    return FExam ? FExam->CodePage() : CpWindows1252;
}

bool TSourceFile::FindNext(const std::string& text, int options) {
    if (!FExam)
        return false;
    TTextArea* found = FExam->FindNext(text, options, FView->Tree());
    if (!found)
        return false;
    IExamTree::TNode node = found->Node() ? found->Node() : FExam->RootNode();
    FView->Tree().Select(node);
    if (FShownNode != node) // a tree that tells no selection change
        TreeChange(node);
    FView->FindInElement(text, options);
    return true;
}

void TSourceFile::ShowError(std::string_view textKey, const fs::path& file, const std::string& cause) {
    std::string text = FormatWithFileName(LocalizedText(textKey), file);
    if (!cause.empty())
        text += "\r\n\r\n" + cause;
    FView->ShowError(text);
}
