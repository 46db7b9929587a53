#include "import/PDFFile.h"

#include "import/PDFProcessing.h"
#include "platform/Process.h"
#include "platform/ProgramPaths.h"
#include "platform/RegExpr.h"

#include <system_error>
#include <vector>

namespace {

const char* const PageCountPattern = "^Pages: (\\d*)$";
const char* const PagePattern = "^Page-(\\d*)$";

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

} // namespace

std::filesystem::path DefaultPDFToHTMLPath() {
    return ProgramFolder() / "pdftohtml";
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

    // An argument vector, never a shell: a file name may hold quotes and blanks. All three
    // paths go absolute: a bare tool name would be looked up on PATH, where Debian's own
    // pdftohtml (another format) is found, and a file name such as "-q.pdf" would pass for an
    // option.
    const std::vector<std::string> argv{Absolute(ToolPath).string(), "-noframes", "-c",
                                        Absolute(pdfFileName).string(), Absolute(htmlFileName).string()};
    try {
        // Raw mode: the tool may end its progress lines with a lone CR.
        ExecuteCommand(
            argv, [this](const std::string& line) { HandleOutputLine(line); }, true);
    } catch (const EProcessError&) {
        return false;
    }
    std::error_code ec;
    return std::filesystem::exists(htmlFileName, ec);
}

void TPDFToHTMLWrapper::HandleOutputLine(const std::string& line) {
    // The page count comes first; page lines before it and a second count line are noise.
    if (!FPagesAnnounced) {
        FRegExpr->SetExpression(PageCountPattern);
        if (FRegExpr->Exec(line)) {
            PageCount = ReadPDFNumber(FRegExpr->Match(1));
            FPagesAnnounced = true;
        }
        return;
    }
    FRegExpr->SetExpression(PagePattern);
    if (FRegExpr->Exec(line)) {
        CurrentPage = ReadPDFNumber(FRegExpr->Match(1));
        ReportProgress();
    }
}

void TPDFToHTMLWrapper::ReportProgress() {
    // Without a page count there is nothing to measure the page against.
    if (OnProgress && PageCount != 0)
        OnProgress(*this, CurrentPage, PageCount);
}
