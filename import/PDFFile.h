#pragma once
// The PDF branch of the import: our pdftohtml tool turns the PDF into page-layout HTML while
// we follow its page progress, the layout formatter turns the HTML into plain text, and the
// exam is scanned from that text. TPDFAsyncRunner does all of it on a worker thread and posts
// WM_PDF_IMPORT_DONE when done.
#include "platform/AsyncRunner.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRegExpr;
class TExam;
class TFormatterSettings;
class IExamTree;
class IMessageTarget;
class TPDFToHTMLWrapper;

// (sender, current page, page count); never called with a page count of 0.
using TPDFProgressEvent =
    std::function<void(TPDFToHTMLWrapper& sender, std::int32_t currentPage, std::int32_t pageCount)>;

// Our pdftohtml in the program folder. Debian's pdftohtml writes another format, so the
// tool is never looked up anywhere else.
std::filesystem::path DefaultPDFToHTMLPath();

// The options of the conversion that the settings ask for beside the PDF itself ("" for the
// classic one, without OCR), for telling a kept conversion made with others.
std::string PDFConversionOptions(const TFormatterSettings* settings);

class TPDFToHTMLWrapper {
public:
    TPDFToHTMLWrapper();
    ~TPDFToHTMLWrapper();
    TPDFToHTMLWrapper(const TPDFToHTMLWrapper&) = delete;
    TPDFToHTMLWrapper& operator=(const TPDFToHTMLWrapper&) = delete;

    // Runs the tool on pdfFileName and returns whether htmlFileName exists afterwards; the
    // tool's exit code says nothing we rely on. A tool that cannot be started gives false.
    bool Convert(const std::filesystem::path& pdfFileName, const std::filesystem::path& htmlFileName);
    // The line handler: "Pages: N" once, then "Page-K" per page written.
    void HandleOutputLine(const std::string& line);

    std::int32_t PageCount = 0;
    std::int32_t CurrentPage = 0;
    TPDFProgressEvent OnProgress;
    std::filesystem::path ToolPath; // DefaultPDFToHTMLPath() unless set
    // Read the pages without a text layer with OCR, in these Tesseract languages ("eng+deu").
    // Off, the tool runs with the classic command line.
    bool OcrPages = false;
    std::string OcrLanguages;
    // Why the tool could not read pages with OCR (the language data is missing), as it said.
    std::string OcrProblem;
    // The text encoding asked of the tool (its -enc option, after the file names); empty asks
    // for its default, Windows-1252.
    std::string Encoding;
    // Why the last Convert gave false, for callers that can show it (the console front end):
    // the tool's last other output line, or why it could not be started.
    std::string ErrorMessage;

private:
    void ReportProgress();

    bool FPagesAnnounced = false;
    std::string FLastMessage; // the tool's last line that was no progress line
    std::unique_ptr<TRegExpr> FRegExpr;
};

class TPDFAsyncRunner : public TAsyncRunner {
public:
    // createSuspended false starts the thread at once, so every field it uses must then
    // already be right; the program always creates it suspended and calls Start.
    TPDFAsyncRunner(bool createSuspended, IMessageTarget* messageTarget);
    ~TPDFAsyncRunner() override;

    TExam* Exam = nullptr;         // not owned
    IExamTree* ExamTree = nullptr; // not owned
    std::filesystem::path PDFFileName;
    std::filesystem::path HTMLFileName;
    std::filesystem::path PlainTextFileName;
    TPDFProgressEvent OnProgress;
    std::filesystem::path PDFToHTMLPath; // DefaultPDFToHTMLPath() unless set
    // The pages that hold no text (scans without a text layer) and those our pdftohtml could not
    // read, known after a conversion; an import of which no page holds text fails.
    std::vector<std::int32_t> PagesWithoutText;
    std::vector<std::int32_t> UnreadablePages;
    // Of the pages without a text layer, those read with OCR (where it found no text, they are
    // among PagesWithoutText still), and why the others could not be.
    std::vector<std::int32_t> RecognisedPages;
    std::string OcrProblem;
    std::int32_t PageCount = 0; // pages of the converted HTML
    // What the user must know about those pages, or "" when there are none: which they are, and
    // that the text of a scan has to come from OCR (or why OCR could not read them, and what to
    // install).
    std::string PageNote() const;

protected:
    bool Run() override;

private:
    std::string OcrNote() const;
};
