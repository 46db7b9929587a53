/*
 * Runs the orvanec command. ParseOrvanecArguments turns the arguments into options, and RunOrvanec
 * hands them to a TRun, whose Execute picks the source and target kinds by extension, checks both
 * files, then loads the settings and applies the command-line overrides. Import and save each
 * start an asynchronous runner that posts its completion message to a TMessageQueue. The main
 * thread blocks in WaitForResult until that message arrives, then joins the runner before reading
 * its results. A PDF run first creates a private temporary folder for the workers, and for the
 * whole run the program-wide FormatterLocalization points at the run's store.
 */
#include "cli/Orvanec.h"

#include "cli/ConsoleProgress.h"
#include "cli/MessageQueue.h"
#include "import/PDFFile.h"
#include "import/PDFWorkFolder.h"
#include "model/Exam.h"
#include "model/MemoryExamTree.h"
#include "platform/Ascii.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/ProgramPaths.h"
#include "platform/RtfWriter.h"
#include "settings/FormatterSettings.h"
#include "shell/Routines.h"
#include "shell/FormatterLocalizationStore.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Printed on its own for --help, and below the message of every usage error.
const char* const OrvanecUsage =
    "usage: orvanec [--ini FILE] [--numbering N] SOURCE TARGET\n"
    "\n"
    "Scans the exam dump SOURCE (.txt or .pdf) and writes its questions to TARGET:\n"
    "  .txt    normalized text          .rtf   RTF with pictures\n"
    "  .xml    Moodle XML with pictures .gift  Moodle GIFT\n"
    "  .aiken  Moodle Aiken             .zip   QTI 1.2 package (Canvas) with pictures\n"
    "Questions a learning-platform format cannot hold are left out and counted.\n"
    "\n"
    "  --ini FILE      settings from FILE and the list files beside it, instead of\n"
    "                  orvane.ini in the configuration folder\n"
    "  --numbering N   question numbering of the export: 1 \"1.\", 2 \"Q1.\",\n"
    "                  3 \"Q1\" on its own line, 4 \"Q.\", 0 none\n"
    "  --ocr on|off    read the pages of a PDF that have no text layer (scans) with\n"
    "                  OCR (Tesseract); on unless the settings say otherwise\n"
    "  --ocr-languages L  Tesseract languages for OCR: eng (the default), eng+deu, ...\n"
    "  --codepage N    code page of the text: 0 chosen from the source (the default),\n"
    "                  1252, 1250, 1251, 1253 to 1258 or 874, or 65001 for UTF-8\n";

namespace {

enum class TSourceKind { Text, PDF };
// Platform stands for every format that PlatformFormatOf recognises.
enum class TTargetKind { Text, RTF, Platform };

// The extension keeps its dot and is compared lower-cased, so "dump.PDF" counts as ".pdf".
std::string LowerExtension(const fs::path& path) {
    return ToLowerAscii(path.extension().string());
}

// from_chars must consume the whole text, so "3x", " 3" and "" are refused; the upper bound of 255
// matches the uint8 field that LoadSettings casts the value into.
int ParseNumbering(const std::string& text) {
    int value = -1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > 255)
        throw EUsageError("--numbering takes a number from 0 to 255, not '" + text + "'");
    return value;
}

int ParseCodePage(const std::string& text) {
    int value = -1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // 0 passes without IsSupportedCodePage because it means the code page is chosen from the
    // source.
    if (text.empty() || ec != std::errc() || ptr != end || (value != 0 && !IsSupportedCodePage(value)))
        throw EUsageError("--codepage takes 0, 1252, 1250, 1251, 1253 to 1258, 874 or 65001, not '" + text + "'");
    return value;
}

// Why a file cannot be read, or empty when it can be opened.
std::string ReadProblem(const fs::path& file) {
    try {
        // Only the EFileError from opening counts as a read problem; any other exception
        // propagates out of Execute.
        OpenRegularFile(file);
        return {};
    } catch (const EFileError& e) {
        return e.what();
    }
}

// Whether source and target name one file: the export would replace the dump it came from.
bool SameFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // With an error code, a target that does not exist yet yields false instead of throwing.
    return fs::equivalent(source, target, ec);
}

// A guess at why a save failed, from the state of the target's folder: the writers' own
// messages name the file but not always the reason.
std::string SaveProblem(const fs::path& target) {
    std::error_code ec;
    // Each test takes an error code, so a status that cannot be read counts as false and the next
    // test is tried.
    if (fs::is_directory(target, ec))
        return "it is a folder";
    fs::path folder = target.parent_path();
    // A bare name such as "out.rtf" has an empty parent, which stands for the current folder.
    if (folder.empty())
        folder = ".";
    if (!fs::exists(folder, ec))
        return "the folder " + folder.string() + " does not exist";
    if (!fs::is_directory(folder, ec))
        return folder.string() + " is not a folder";
    // access with W_OK tests whether the folder can be written to; errno then names the reason,
    // such as a denied permission.
    if (::access(folder.c_str(), W_OK) != 0)
        return std::string("the folder ") + folder.string() + ": " + std::strerror(errno);
    // Empty when nothing is found wrong; the caller then shows only the writer's own message.
    return {};
}

// A PDF run converts in a folder of its own inside the temporary folder: runs side by side (a
// batch converted in parallel, or the desktop program with a PDF open) would otherwise clear each
// other's work folder, and the pictures of one export would go missing. The folder goes with the
// run; nothing is kept for a later one.
class TRunTempFolder {
public:
    TRunTempFolder() {
        const std::string parent = GetTempVariable();
        std::string pattern = (fs::path(parent) / "orvanec.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the pattern in place and creates the folder, so the
        // buffer of pattern is written to.
        if (!::mkdtemp(pattern.data()))
            throw EWorkFolderError("cannot create a work folder in " + parent + ": " + std::strerror(errno));
        FPath = pattern;
        // The previous value is kept so that the destructor can put it back, or unset the variable
        // if there was none.
        if (const char* old = std::getenv("temp"))
            FOldTemp = old;
        // Before any worker starts: the work folder and the pictures are found through temp.
        ::setenv("temp", FPath.c_str(), 1);
    }
    // The variable is restored first, then the folder is removed with all its contents; errors
    // from the removal are ignored.
    ~TRunTempFolder() {
        if (FOldTemp)
            ::setenv("temp", FOldTemp->c_str(), 1);
        else
            ::unsetenv("temp");
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    // Not copyable: a copy would restore the variable and remove the folder a second time.
    TRunTempFolder(const TRunTempFolder&) = delete;
    TRunTempFolder& operator=(const TRunTempFolder&) = delete;

private:
    fs::path FPath;
    std::optional<std::string> FOldTemp;
};

// The state of one run. FOptions is a reference, so the options must outlive the TRun; RunOrvanec
// keeps them in a local that does.
class TRun {
public:
    explicit TRun(const TOrvanecOptions& options) : FOptions(options) {}

    int Execute();

private:
    void Fail(const std::string& message) const { std::cerr << "orvanec: " << message << '\n'; }
    bool LoadSettings();
    void WireProgress();
    bool ImportText();
    bool ImportPDF();
    bool Save();

    const TOrvanecOptions& FOptions;
    TSourceKind FSourceKind = TSourceKind::Text;
    TTargetKind FTargetKind = TTargetKind::Text;
    fs::path FIniFile;
    TFormatterSettings FSettings;
    // Held by pointer because the store can only be built once the settings path is known.
    std::unique_ptr<TFormatterLocalizationStore> FLocalization;
    TExam FExam;
    TMemoryExamTree FTree;
    TMessageQueue FQueue;
    std::unique_ptr<TConsoleProgress> FProgress;
    int FSkipped = 0; // questions the platform format left out
};

bool TRun::LoadSettings() {
    try {
        // FIniFile is set before the load, so that the failure message names the file that could
        // not be read.
        FIniFile = FOptions.IniFile ? *FOptions.IniFile : TFormatterSettings::GetSettingsFileName();
        FSettings.LoadFromFile(FIniFile);
    } catch (const std::exception& e) {
        Fail("cannot read the settings " + FIniFile.string() + ": " + e.what());
        return false;
    }
    // Settings are only read here: a change on the command line lasts for this run.
    if (FOptions.Numbering)
        FSettings.ExportNumberingFormat = static_cast<std::uint8_t>(*FOptions.Numbering);
    if (FOptions.OcrPages)
        FSettings.OcrPages = *FOptions.OcrPages;
    if (FOptions.OcrLanguages)
        FSettings.OcrLanguages = *FOptions.OcrLanguages;
    if (FOptions.CodePage)
        FSettings.CodePage = *FOptions.CodePage;
    // Built from the same path as the settings, so --ini also selects the list files beside it.
    FLocalization = std::make_unique<TFormatterLocalizationStore>(FIniFile);
    return true;
}

void TRun::WireProgress() {
    // With stderr redirected to a file or a pipe there is no bar, so the log gets no carriage
    // returns or escape codes.
    if (!::isatty(STDERR_FILENO))
        return;
    FProgress = std::make_unique<TConsoleProgress>(stderr);
    // Raised on the worker thread while this thread only waits: the bar is the worker's alone.
    FExam.OnStatus = [this](TExam&, const std::string& text) { FProgress->Status(text); };
    FExam.OnProgress = [this](TExam&, std::int32_t position, std::int32_t maximum) {
        FProgress->Progress(position, maximum);
    };
}

// Waits for the worker's completion message, as the main window's message loop does.
bool WaitForResult(TMessageQueue& queue, unsigned messageId) {
    // Messages with any other id are dropped and the wait goes on; WParam 1 reports success and
    // anything else reports failure.
    for (;;) {
        const TMessage message = queue.Wait();
        if (message.MessageId == messageId)
            return message.WParam == 1;
    }
}

bool TRun::ImportText() {
    TExamAsyncRunner runner(true, &FQueue);
    runner.MessageId = WM_EXAM_TASK_DONE;
    runner.Exam = &FExam;
    runner.ExamTree = &FTree;
    runner.Operation = TExamAsyncRunner::OpImport;
    runner.SourceFileName = FOptions.Source;
    runner.Start();
    // The worker is joined after its message arrives and before ErrorMessage is read, so the read
    // cannot race the worker.
    const bool success = WaitForResult(FQueue, WM_EXAM_TASK_DONE);
    runner.WaitFor();
    // The bar is cleared after the join, so the error line below starts on a clean line.
    if (FProgress)
        FProgress->Finish();
    if (!success)
        Fail("cannot import " + FOptions.Source.string() + ": " + runner.ErrorMessage);
    return success;
}

bool TRun::ImportPDF() {
    const fs::path tool = DefaultPDFToHTMLPath();
    std::error_code ec;
    // The converter tool is checked first, so a missing tool is named before any work file is
    // made.
    if (!fs::exists(tool, ec)) {
        Fail("PDF import is not available: " + tool.string() + " was not found");
        return false;
    }
    // If the path cannot be made absolute, the work files are prepared from the path as given.
    const fs::path source = fs::absolute(FOptions.Source, ec);
    TPDFWorkFiles files;
    try {
        files = PreparePDFWorkFiles(ec ? FOptions.Source : source);
    } catch (const std::exception& e) {
        Fail("cannot import " + FOptions.Source.string() + ": " + e.what());
        return false;
    }
    TPDFAsyncRunner runner(true, &FQueue);
    runner.MessageId = WM_PDF_IMPORT_DONE;
    runner.Exam = &FExam;
    runner.ExamTree = &FTree;
    runner.PDFFileName = FOptions.Source;
    runner.HTMLFileName = files.HTMLFileName;
    runner.PlainTextFileName = files.PlainTextFileName;
    // Page progress is wired only when a bar exists; the status is set before Start, so the bar
    // appears before the first page arrives.
    if (FProgress)
        runner.OnProgress = [this](TPDFToHTMLWrapper&, std::int32_t page, std::int32_t pages) {
            FProgress->Progress(page, pages);
        };
    if (FProgress)
        FProgress->Status("Converting PDF...");
    runner.Start();
    const bool success = WaitForResult(FQueue, WM_PDF_IMPORT_DONE);
    runner.WaitFor();
    if (FProgress)
        FProgress->Finish();
    if (!success)
        Fail("cannot import " + FOptions.Source.string() + ": " +
             (runner.ErrorMessage.empty() ? std::string("the PDF could not be converted to text or scanned")
                                          : runner.ErrorMessage));
    else if (const std::string note = runner.PageNote(); !note.empty())
        std::cerr << "orvanec: warning: " << FOptions.Source.string() << ": " << note << '\n';
    return success;
}

bool TRun::Save() {
    // The style lives on this stack frame; the runner is joined before return, so the pointer to
    // it does not outlive it.
    const TRVStyle style;
    TExamAsyncRunner runner(true, &FQueue);
    runner.MessageId = WM_EXAM_TASK_DONE;
    runner.Exam = &FExam;
    // A .txt target falls through to OpSaveToTxt.
    runner.Operation = FTargetKind == TTargetKind::RTF        ? TExamAsyncRunner::OpSaveToRtf
                       : FTargetKind == TTargetKind::Platform ? TExamAsyncRunner::OpSaveToPlatform
                                                              : TExamAsyncRunner::OpSaveToTxt;
    runner.TargetFileName = FOptions.Target;
    runner.SourceFileName = FOptions.Source;
    runner.Style = &style;
    runner.Start();
    const bool success = WaitForResult(FQueue, WM_EXAM_TASK_DONE);
    runner.WaitFor();
    if (FProgress)
        FProgress->Finish();
    // Read after the join; Execute prints it only for platform targets.
    FSkipped = runner.PlatformResult.Skipped;
    if (!success) {
        std::string message = "cannot save " + FOptions.Target.string() + ": " + runner.ErrorMessage;
        // A reason found from the folder is appended in parentheses, as in "(the folder out does
        // not exist)".
        const std::string problem = SaveProblem(FOptions.Target);
        if (!problem.empty())
            message += " (" + problem + ")";
        Fail(message);
    }
    return success;
}

int TRun::Execute() {
    const std::string sourceExtension = LowerExtension(FOptions.Source);
    const std::string targetExtension = LowerExtension(FOptions.Target);
    // An unsupported extension raises EUsageError, which RunOrvanec turns into exit code 2 with
    // the usage text.
    if (sourceExtension == ".txt")
        FSourceKind = TSourceKind::Text;
    else if (sourceExtension == ".pdf")
        FSourceKind = TSourceKind::PDF;
    else
        throw EUsageError(FOptions.Source.string() + ": SOURCE must be a .txt or .pdf file");
    if (targetExtension == ".txt")
        FTargetKind = TTargetKind::Text;
    else if (targetExtension == ".rtf")
        FTargetKind = TTargetKind::RTF;
    else if (PlatformFormatOf(FOptions.Target))
        FTargetKind = TTargetKind::Platform;
    else
        throw EUsageError(FOptions.Target.string() +
                          ": TARGET must be a .txt, .rtf, .xml, .gift, .aiken or .zip file");

    // A source that cannot be read is named before any work starts.
    if (const std::string problem = ReadProblem(FOptions.Source); !problem.empty()) {
        // An unreadable source is a failure (exit 1), not a usage error.
        Fail(problem);
        return ExitFailure;
    }
    // Checked before the settings and the import, so the dump is never replaced by its own export.
    if (SameFile(FOptions.Source, FOptions.Target)) {
        Fail("cannot save " + FOptions.Target.string() + ": it is the source file " +
             FOptions.Source.string());
        return ExitFailure;
    }
    if (!LoadSettings())
        return ExitFailure;

    // The store is the program-wide one for this run, as the main window's is.
    FormatterLocalization = FLocalization.get();
    struct TResetStore {
        ~TResetStore() { FormatterLocalization = nullptr; }
    } resetStore;
    FExam.Settings = &FSettings;
    FExam.Localization = FLocalization.get();
    WireProgress();

    // Only a PDF run creates the folder. It lives until Execute returns, so it spans the save as
    // well as the import, and it is destroyed before the localization pointer is cleared.
    std::optional<TRunTempFolder> tempFolder;
    if (FSourceKind == TSourceKind::PDF) {
        try {
            tempFolder.emplace();
        } catch (const std::exception& e) {
            Fail("cannot import " + FOptions.Source.string() + ": " + e.what());
            return ExitFailure;
        }
    }
    const bool imported = FSourceKind == TSourceKind::PDF ? ImportPDF() : ImportText();
    // Save runs only after a successful import.
    if (!imported || !Save())
        return ExitFailure;

    int incomplete = 0;
    for (int k = 0; k < FExam.QuestionCount(); ++k)
        if (!FExam.Question(k).IsComplete())
            ++incomplete;
    std::cout << "questions: " << FExam.QuestionCount() << ", incomplete: " << incomplete
              << ", pattern: " << FExam.QuestionNumberPattern();
    if (FTargetKind == TTargetKind::Platform)
        std::cout << ", skipped: " << FSkipped;
    std::cout << FExam.ScanSummary();
    std::cout << std::endl;
    // A run that finds no question still exits 0; the hint on stderr depends on whether
    // AutoDetectStyle is on.
    if (FExam.QuestionCount() == 0)
        std::cerr << "orvanec: no question found in " << FOptions.Source.string() << ": "
                  << (FSettings.AutoDetectStyle
                          ? "the dump's question numbers were not recognised; add their format to "
                            "question.numbers.txt (\"Question &x\" style, or a regular expression)"
                          : "no line matched the question number format; turn on AutoDetectStyle in "
                            "[import] or add the dump's format to question.numbers.txt")
                  << std::endl;
    return ExitSuccess;
}

} // namespace

// An argument shorter than two characters or not starting with '-' is positional, so "-" alone is
// a file name; after "--", every argument is positional.
TOrvanecOptions ParseOrvanecArguments(const std::vector<std::string>& args) {
    TOrvanecOptions options;
    std::vector<std::string> positional;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Help returns at once, so missing positionals and any later arguments are not checked.
        if (arg == "-h" || arg == "--help") {
            options.Help = true;
            return options;
        }
        // --name VALUE or --name=VALUE
        std::string name = arg, value;
        bool hasValue = false;
        // The split is at the first '=': "--ini=a=b" gives the value "a=b", and "--ini=" gives an
        // empty value that the check below refuses.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // The name is checked before a value is fetched, so an unknown last option is reported as
        // unknown rather than as one missing its value.
        if (name != "--ini" && name != "--numbering" && name != "--codepage" && name != "--ocr" &&
            name != "--ocr-languages")
            throw EUsageError("unknown option " + name);
        if (!hasValue) {
            if (i + 1 >= args.size())
                throw EUsageError(name + " needs a value");
            // The next argument is taken even if it starts with '-': in "--ini --numbering",
            // "--numbering" becomes the file name.
            value = args[++i];
        }
        if (name == "--ini") {
            if (value.empty())
                throw EUsageError("--ini needs a file name");
            options.IniFile = fs::path(value);
        } else if (name == "--ocr") {
            if (value != "on" && value != "off")
                throw EUsageError("--ocr takes on or off, not '" + value + "'");
            options.OcrPages = value == "on";
        } else if (name == "--ocr-languages") {
            if (value.empty())
                throw EUsageError("--ocr-languages needs Tesseract language names: eng, or eng+deu");
            options.OcrLanguages = value;
        } else if (name == "--codepage") {
            options.CodePage = ParseCodePage(value);
        } else {
            // The only name left here is --numbering.
            options.Numbering = ParseNumbering(value);
        }
    }
    if (positional.size() != 2)
        throw EUsageError(positional.size() < 2 ? "SOURCE and TARGET are needed" : "too many arguments");
    options.Source = positional[0];
    options.Target = positional[1];
    return options;
}

int RunOrvanec(const std::vector<std::string>& args, bool leaveToExit) {
    try {
        const TOrvanecOptions options = ParseOrvanecArguments(args);
        if (options.Help) {
            std::cout << OrvanecUsage;
            return ExitSuccess;
        }
        // On the heap so that release can leave the whole run unfreed for the ending process.
        auto run = std::make_unique<TRun>(options);
        const int exitCode = run->Execute();
        // The exam of a large dump is hundreds of thousands of small blocks; freeing them one
        // by one took a sixth of a 16,000-question run, while the ending process gives the
        // memory back at once.
        if (leaveToExit)
            (void)run.release();
        return exitCode;
    } catch (const EUsageError& e) {
        std::cerr << "orvanec: " << e.what() << "\n\n" << OrvanecUsage;
        return ExitUsage;
    }
}
