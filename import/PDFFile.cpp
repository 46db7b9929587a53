#include "import/PDFFile.h"

#include "import/PDFProcessing.h"
#include "model/Exam.h"
#include "model/ExamRoutines.h"
#include "model/ExamTree.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Lines.h"
#include "platform/MessageTarget.h"
#include "platform/Process.h"
#include "platform/ProgramPaths.h"
#include "platform/RegExpr.h"
#include "settings/FormatterSettings.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

const char* const PageCountPattern = "^Pages: (\\d*)$";
const char* const PagePattern = "^Page-(\\d*)$";
// Said by the tool once when it cannot read pages with OCR.
const char* const OcrProblemPrefix = "OCR-Unavailable: ";

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

// The tool writes UTF-8. A text that Windows-1252 holds goes on in it, so that the layout
// formatter and the scan read the very bytes they always read.
void HtmlToWindows1252WhenItFits(const std::filesystem::path& htmlFileName) {
    const std::string html = ReadRegularFile(htmlFileName);
    if (!IsWellFormedUtf8(html))
        return; // a tool that wrote its own default
    // The title, the PDF's file name, is no text of the exam: it keeps no page from fitting.
    const std::size_t titleEnd = html.find("</title>");
    bool high = false;
    std::size_t i = titleEnd == std::string::npos ? 0 : titleEnd;
    char32_t c;
    while (i < html.size()) {
        if (static_cast<unsigned char>(html[i]) < 0x80) {
            ++i;
            continue;
        }
        high = true;
        DecodeUtf8(html, i, c);
        if (CodePointToWin1252(c) == '?')
            return;
    }
    if (high || titleEnd != std::string::npos)
        SaveTextToFile(htmlFileName, Utf8ToWin1252(html));
}

} // namespace

std::filesystem::path DefaultPDFToHTMLPath() {
    return ProgramFolder() / "pdftohtml";
}

std::string PDFConversionOptions(const TFormatterSettings* settings) {
    return settings && settings->OcrPages ? "ocr " + settings->OcrLanguages : std::string();
}

// TPDFToHTMLWrapper

TPDFToHTMLWrapper::TPDFToHTMLWrapper()
    : ToolPath(DefaultPDFToHTMLPath()), FRegExpr(std::make_unique<TRegExpr>()) {
    FRegExpr->SetModifierI(true);
}

TPDFToHTMLWrapper::~TPDFToHTMLWrapper() = default;

bool TPDFToHTMLWrapper::Convert(const std::filesystem::path& pdfFileName,
                                const std::filesystem::path& htmlFileName) {
    // Success is judged by the HTML file alone, so one left from before must not pass for the
    // tool's output.
    std::error_code ignored;
    std::filesystem::remove(htmlFileName, ignored);
    ErrorMessage.clear();
    OcrProblem.clear();
    FLastMessage.clear();

    // An argument vector, never a shell: a file name may hold quotes and blanks. All three
    // paths go absolute: a bare tool name would be looked up on PATH, where Debian's own
    // pdftohtml (another format) is found, and a file name such as "-q.pdf" would pass for an
    // option.
    // The options go after the file names: the two files keep their places of the classic
    // command line.
    std::vector<std::string> argv{Absolute(ToolPath).string(), "-noframes", "-c", Absolute(pdfFileName).string(),
                                  Absolute(htmlFileName).string()};
    if (!Encoding.empty()) {
        argv.push_back("-enc");
        argv.push_back(Encoding);
    }
    if (OcrPages) {
        argv.push_back("-ocr");
        if (!OcrLanguages.empty()) {
            argv.push_back("-ocrlang");
            argv.push_back(OcrLanguages);
        }
    }
    try {
        // Raw mode: the tool may end its progress lines with a lone CR.
        ExecuteCommand(
            argv, [this](const std::string& line) { HandleOutputLine(line); }, true);
    } catch (const EProcessError& e) {
        ErrorMessage = e.what();
        return false;
    }
    std::error_code ec;
    if (std::filesystem::exists(htmlFileName, ec))
        return true;
    ErrorMessage = FLastMessage.empty() ? "pdftohtml wrote no HTML file" : FLastMessage;
    return false;
}

void TPDFToHTMLWrapper::HandleOutputLine(const std::string& line) {
    if (OcrPages && line.rfind(OcrProblemPrefix, 0) == 0) {
        OcrProblem = line.substr(std::string(OcrProblemPrefix).size());
        return;
    }
    // The page count comes first; page lines before it and a second count line are noise.
    if (!FPagesAnnounced) {
        FRegExpr->SetExpression(PageCountPattern);
        if (FRegExpr->Exec(line)) {
            PageCount = ReadPDFNumber(FRegExpr->Match(1));
            FPagesAnnounced = true;
        } else if (!line.empty()) {
            FLastMessage = line;
        }
        return;
    }
    FRegExpr->SetExpression(PagePattern);
    if (FRegExpr->Exec(line)) {
        CurrentPage = ReadPDFNumber(FRegExpr->Match(1));
        ReportProgress();
    } else if (!line.empty()) {
        FLastMessage = line;
    }
}

void TPDFToHTMLWrapper::ReportProgress() {
    // Without a page count there is nothing to measure the page against.
    if (OnProgress && PageCount != 0)
        OnProgress(*this, CurrentPage, PageCount);
}

// TPDFAsyncRunner

TPDFAsyncRunner::TPDFAsyncRunner(bool createSuspended, IMessageTarget* messageTarget)
    : TAsyncRunner(messageTarget), PDFToHTMLPath(DefaultPDFToHTMLPath()) {
    if (!createSuspended)
        Start();
}

// Execute reads our fields, which go before the base class would wait for the thread.
TPDFAsyncRunner::~TPDFAsyncRunner() {
    WaitFor();
}

namespace {

// "Page 3" or "Pages 3, 5, 7".
std::string PageList(const std::vector<std::int32_t>& pages) {
    std::string list = pages.size() == 1 ? "Page " : "Pages ";
    for (std::size_t i = 0; i < pages.size(); ++i)
        list += (i ? ", " : "") + std::to_string(pages[i]);
    return list;
}

} // namespace

std::string TPDFAsyncRunner::PageNote() const {
    std::string note;
    if (!UnreadablePages.empty())
        note = PageList(UnreadablePages) + (UnreadablePages.size() == 1 ? " is" : " are") +
               " damaged and could not be read.";
    if (PagesWithoutText.empty())
        return note;
    if (!note.empty())
        note += " ";
    if (!RecognisedPages.empty() || !OcrProblem.empty())
        return note + OcrNote();
    if (static_cast<std::int32_t>(PagesWithoutText.size()) >= PageCount)
        return note + "No page of the PDF has a text layer: it holds pictures of text (a scan). Run OCR on "
                      "it (a text recognition program) and import the result.";
    return note + PageList(PagesWithoutText) + (PagesWithoutText.size() == 1 ? " has" : " have") +
           " no text layer (a scan?), so " + (PagesWithoutText.size() == 1 ? "its" : "their") +
           " questions are missing. Run OCR on the PDF (a text recognition program) to import them.";
}

// The pages without text of an import that asked for OCR: those it read and found no text
// on (pictures, blank pages), and those it could not read, with the reason and what to install.
std::string TPDFAsyncRunner::OcrNote() const {
    std::vector<std::int32_t> empty, skipped;
    for (std::int32_t page : PagesWithoutText)
        (std::find(RecognisedPages.begin(), RecognisedPages.end(), page) != RecognisedPages.end() ? empty
                                                                                                : skipped)
            .push_back(page);
    const bool all = static_cast<std::int32_t>(PagesWithoutText.size()) >= PageCount;
    std::string note;
    if (!skipped.empty())
        note = (all ? std::string("No page of the PDF has a text layer, and OCR could not read them")
                    : PageList(skipped) + (skipped.size() == 1 ? " has" : " have") +
                          " no text layer and could not be read with OCR, so " +
                          (skipped.size() == 1 ? "its" : "their") + " questions are missing") +
               ": " + (OcrProblem.empty() ? std::string("Tesseract failed") : OcrProblem) + ".";
    if (!empty.empty()) {
        if (!note.empty())
            note += " ";
        note += all && skipped.empty()
                    ? std::string("No page of the PDF has a text layer, and OCR found no text on them.")
                    : PageList(empty) + (empty.size() == 1 ? " has" : " have") +
                          " no text layer, and OCR found no text on " + (empty.size() == 1 ? "it." : "them.");
    }
    return note;
}

bool TPDFAsyncRunner::Run() {
    if (!Exam || !ExamTree)
        throw std::logic_error("the PDF runner has no exam or no exam tree");
    std::error_code ec;
    // The controller kept the work folder only when it holds the text of this very PDF.
    if (!std::filesystem::exists(PlainTextFileName, ec)) {
        TPDFToHTMLWrapper wrapper;
        wrapper.ToolPath = PDFToHTMLPath;
        wrapper.OnProgress = OnProgress;
        // Every character as the PDF has it; the exam chooses its code page from them.
        wrapper.Encoding = "UTF-8";
        if (Exam->Settings && Exam->Settings->OcrPages) {
            wrapper.OcrPages = true;
            wrapper.OcrLanguages = Exam->Settings->OcrLanguages;
        }
        const bool converted = wrapper.Convert(PDFFileName, HTMLFileName);
        OcrProblem = wrapper.OcrProblem;
        if (!converted) {
            ErrorMessage = "Cannot convert " + PDFFileName.string() + ": " + wrapper.ErrorMessage;
            return false;
        }
        HtmlToWindows1252WhenItFits(HTMLFileName);
        TPDFLayoutOptions options;
        if (Exam->Settings && Exam->Settings->AutoDetectStyle) {
            options.RemoveRunningLines = true;
            options.KeepPatterns = Exam->Settings->QuestionNumberFormats;
            TRegExpr regExpr;
            TExamRoutines::MasksToRegExprs(regExpr, options.KeepPatterns);
        }
        {
            // The formatter holds the whole HTML; it is gone before the scan starts.
            TComplexPDFRawTextFormatter formatter(HTMLFileName, options);
            formatter.SaveToFile(PlainTextFileName);
            PagesWithoutText = formatter.PagesWithoutText();
            UnreadablePages = formatter.UnreadablePages();
            RecognisedPages = formatter.RecognisedPages();
            PageCount = static_cast<std::int32_t>(formatter.Pages.size());
            if (PageCount > 0 && static_cast<std::int32_t>(PagesWithoutText.size()) == PageCount) {
                ErrorMessage = PageNote();
                return false;
            }
        }
        if (!std::filesystem::exists(PlainTextFileName, ec)) {
            ErrorMessage = "No plain text was written for " + PDFFileName.string();
            return false;
        }
    }
    // The text is Windows-1252 or UTF-8 (above), also when it was kept from an earlier import.
    Exam->SourceInWindows1252 = true;
    Exam->LoadFromFile(PlainTextFileName);
    Exam->FillTree(*ExamTree);
    return true;
}
