// pdftohtml: turns a PDF file into the page layout HTML that the PDF import
// reads, with every picture beside it as a JPEG file.
//
//   pdftohtml [options] IN.pdf [OUT.html]
//   pdftohtml -checkcopy IN.pdf
//
// -ocr reads the pages that have no text layer (scans) with Tesseract, in the languages of
// -ocrlang (eng unless named; eng+deu style). When it cannot (no language data), it says so
// once in a line "OCR-Unavailable: why" and leaves those pages without text, as without -ocr.
//
// Prints "Pages: N" and then "Page-K" as each page is written. A page that
// cannot be read is written without text, with a warning on standard error.
// Exit codes: 0 done, 1 the PDF (no page of it) cannot be read, 2 the output
// cannot be written, 3 copying text is not allowed, 4 the PDF needs a password
// (-checkcopy only), 99 bad command line (also when OUT.html is IN.pdf itself).
// A failed run removes what it made and nothing else: a file at OUT.html from
// before stays as it was. -checkcopy writes no file: it only tells by its exit
// code (0 or 3, and a line on standard output) whether the PDF lets its content
// be copied, for the Extract Images tool, whose pdfimages does not ask.

#include "PDFDocument.h"
#include "PageLayout.h"
#include "PageRecognizer.h"
#include "platform/CodePage.h"
#include "platform/TempFiles.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pdftohtml;

namespace {

enum TExitCode { ExitDone = 0, ExitRead = 1, ExitWrite = 2, ExitPermission = 3, ExitUsage = 99 };
constexpr int ExitPassword = 4; // said by -checkcopy only

// Options of the usual pdftohtml command line that take a value; they are accepted and ignored,
// but for -enc.
const std::set<std::string> OptionsWithValue = {"-f",   "-l",   "-zoom", "-enc", "-fmt",
                                                "-opw", "-upw", "-dev",  "-wbt"};

// The code page an -enc value names ("UTF-8", "Windows-1251", "cp1251", "1251"), or 0.
int EncodingCodePage(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (name == "utf-8" || name == "utf8")
        return CpUtf8;
    if (name == "latin1")
        return CpWindows1252; // poppler's default name
    for (const char* prefix : {"windows-", "cp"})
        if (name.rfind(prefix, 0) == 0)
            name.erase(0, std::string(prefix).size());
    int number = 0;
    for (char c : name) {
        if (c < '0' || c > '9' || number > 100000)
            return 0;
        number = number * 10 + (c - '0');
    }
    return IsSupportedCodePage(number) ? number : 0;
}

void Usage() {
    std::fprintf(stderr, "usage: pdftohtml [-noframes] [-c] [-enc ENCODING] [-ocr [-ocrlang LANGUAGES]] [options] IN.pdf [OUT.html]\n"
                         "       pdftohtml -checkcopy IN.pdf\n");
}

struct TOcrOptions {
    bool Enabled = false;
    std::string Languages = DefaultOcrLanguages;
};

void PrintLine(const std::string& line) {
    // The importing program follows these lines while the conversion runs.
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Picture files are named after the HTML file; the name goes into an img tag read back by a
// pattern that stops at a quote and into a Windows-1252 text, so only plain ASCII is kept.
std::string PictureStem(const fs::path& htmlFile) {
    std::string stem = htmlFile.stem().string();
    for (char& c : stem)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.'))
            c = '_';
    return stem.empty() ? "page" : stem;
}

// The HTML is written under a temporary name and renamed when complete, so that a failed run
// leaves no file that looks like a result. A run killed meanwhile leaves its temporary file, as
// large as the HTML; the next run into the same folder removes it.
class TOutputFile {
public:
    explicit TOutputFile(const fs::path& target)
        : Target(target), Temporary(target.parent_path() / TemporaryFileName("pdftohtml", "html")) {
        RemoveStaleTemporaryFiles(target.parent_path(), "pdftohtml");
        // A new file of our own: never a link's target, nor anything that was there before.
        int fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            throw EOutputError("cannot create " + Temporary.string() + ": " + std::strerror(errno));
        Created = true;
        File = ::fdopen(fd, "wb");
        if (!File) {
            int error = errno;
            ::close(fd);
            throw EOutputError("cannot create " + Temporary.string() + ": " + std::strerror(error));
        }
        std::setvbuf(File, nullptr, _IOFBF, 1 << 20);
    }
    ~TOutputFile() {
        if (File)
            std::fclose(File);
        if (Created && !Done) {
            std::error_code ignored;
            fs::remove(Temporary, ignored);
        }
    }
    void Write(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), File) != text.size())
            throw EOutputError("cannot write " + Temporary.string() + ": " + std::strerror(errno));
    }
    void Commit() {
        std::FILE* file = File;
        File = nullptr;
        if (std::fclose(file) != 0)
            throw EOutputError("cannot write " + Temporary.string() + ": " + std::strerror(errno));
        std::error_code error;
        fs::rename(Temporary, Target, error);
        if (error)
            throw EOutputError("cannot rename " + Temporary.string() + " to " + Target.string() + ": " +
                               error.message());
        Done = true;
    }

private:
    fs::path Target;
    fs::path Temporary;
    std::FILE* File = nullptr;
    bool Created = false;
    bool Done = false;
};

std::string DocumentHead(const fs::path& pdfFile) {
    std::string head = "<html>\n<head>\n<title>";
    AppendEscaped(head, Utf8ToText(pdfFile.filename().string()));
    const int page = TextCodePage();
    head += "</title>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
            std::string(page == CpUtf8 ? "UTF-8" : "windows-" + std::to_string(page)) +
            "\">\n<meta name=\"generator\" content=\"Orvane pdftohtml\">\n</head>\n<body>\n";
    return head;
}

// One page as the writer takes it: its HTML, the picture files written for it, or what went
// wrong while it was read.
struct TPageResult {
    std::string Html;
    std::vector<fs::path> Pictures;
    std::exception_ptr Error; // the output failed: the run ends
    std::string Unreadable;   // why the page could not be read; it is written without text
    std::string OcrProblem;   // why the page, without a text layer, was not read with OCR
};

class TPageReader {
public:
    TPageReader(const fs::path& htmlFile) : Folder(htmlFile.parent_path()), Stem(PictureStem(htmlFile)) {
        if (Folder.empty())
            Folder = ".";
    }

    TPageResult Read(TPDFDocument& document, int index, TPageRecognizer* recognizer) const {
        TPageResult result;
        const int number = index + 1;
        auto pictureName = [&](int n) {
            return Stem + "-" + std::to_string(number) + "_" + std::to_string(n) + ".jpg";
        };
        try {
            TPageContent page = document.ReadPage(index, Folder, pictureName, result.Pictures, recognizer);
            std::vector<TLayoutBlock> blocks = LayOutPage(std::move(page.Texts), page.Pictures);
            AppendPageHtml(result.Html, number, page.Width, page.Height, blocks);
            if (page.Recognised) {
                result.Html += RecognisedMarker;
                result.Html += '\n';
            }
            result.OcrProblem = std::move(page.OcrProblem);
        } catch (const EPDFError& error) {
            // One page that cannot be read (a page tree that promises more pages than it has)
            // costs that page only; the pictures it had written go with it.
            result.Unreadable = error.what();
            for (const fs::path& picture : result.Pictures) {
                std::error_code ignored;
                fs::remove(picture, ignored);
            }
            result.Pictures.clear();
            result.Html.clear();
            AppendPageHtml(result.Html, number, 0, 0, {});
            result.Html += UnreadableMarker;
            result.Html += '\n';
        } catch (...) {
            result.Error = std::current_exception();
        }
        return result;
    }

private:
    fs::path Folder;
    std::string Stem;
};

// Pages are read by up to two documents side by side, each with a MuPDF context of its own
// (independent contexts share nothing, so MuPDF needs no locks), and written strictly in order.
// Readers stay at most Window pages ahead of the writer, so memory still grows with a few pages,
// not with the document.
class TPageQueue {
public:
    static constexpr int Window = 8;

    explicit TPageQueue(int pages) : Pages(pages) {}

    // The next page to read, or -1 when there is none or the writer has stopped.
    int Claim() {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Stopped || Next >= Pages || Next < Written + Window; });
        if (Stopped || Next >= Pages)
            return -1;
        return Next++;
    }
    void Deliver(int index, TPageResult result) {
        std::lock_guard lock(Mutex);
        Done.emplace(index, std::move(result));
        Changed.notify_all();
    }
    TPageResult Take(int index) {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Done.count(index) > 0; });
        TPageResult result = std::move(Done.at(index));
        Done.erase(index);
        ++Written;
        Changed.notify_all();
        return result;
    }
    // Ends the reading; the pages already read are handed back for their picture files.
    std::vector<TPageResult> Stop() {
        std::lock_guard lock(Mutex);
        Stopped = true;
        Changed.notify_all();
        std::vector<TPageResult> left;
        for (auto& [index, result] : Done)
            left.push_back(std::move(result));
        Done.clear();
        return left;
    }

private:
    const int Pages;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::map<int, TPageResult> Done;
    int Next = 0;
    int Written = 0;
    bool Stopped = false;
};

// A file at the output path that the user made read-only is kept, even by root, who may write
// anything: the rename would otherwise replace it.
void CheckReplaceable(const fs::path& htmlFile) {
    struct stat st {};
    if (::stat(htmlFile.c_str(), &st) != 0)
        return;
    if ((st.st_mode & 0222) == 0)
        throw EOutputError("cannot replace " + htmlFile.string() + ": the file is read-only");
    if (::access(htmlFile.c_str(), W_OK) != 0)
        throw EOutputError("cannot replace " + htmlFile.string() + ": " + std::strerror(errno));
}

void Convert(TPDFDocument& document, const fs::path& pdfFile, const fs::path& htmlFile,
             const TOcrOptions& ocr, std::vector<fs::path>& pictures) {
    CheckReplaceable(htmlFile);
    const TPageReader reader(htmlFile);
    TOutputFile output(htmlFile);
    output.Write(DocumentHead(pdfFile));

    // A second reader pays off where there is a second core and enough pages; one that cannot
    // open the file leaves the work to the first. A scan takes a second or more a page, so
    // there a second reader pays off from two pages on; as scans show only once read, the first
    // reader starts it as it meets the first page to be read with OCR.
    const bool twoCores = std::thread::hardware_concurrency() > 1;
    std::unique_ptr<TPDFDocument> second;
    auto openSecond = [&] {
        try {
            second = std::make_unique<TPDFDocument>(pdfFile);
        } catch (const std::exception&) {
        }
        return second != nullptr;
    };

    TPageQueue queue(document.PageCount());
    std::thread firstReader, secondReader;
    std::function<void(TPDFDocument&, bool)> readPages = [&](TPDFDocument& from, bool first) {
        // Each reader has an engine of its own: one Tesseract engine reads one page at a time.
        std::unique_ptr<TPageRecognizer> recognizer;
        if (ocr.Enabled)
            recognizer = std::make_unique<TPageRecognizer>(ocr.Languages);
        // Only the first reader starts the second, so only it touches second and secondReader
        // until it has been joined.
        if (recognizer && first && twoCores && !second && document.PageCount() >= 2)
            recognizer->BeforePage = [&] {
                if (second || !openSecond())
                    return;
                try {
                    secondReader = std::thread(readPages, std::ref(*second), false);
                } catch (const std::system_error&) {
                    // No thread to be had: the first reader does it all.
                }
            };
        for (int index = queue.Claim(); index >= 0; index = queue.Claim())
            queue.Deliver(index, reader.Read(from, index, recognizer.get()));
    };
    if (twoCores && document.PageCount() >= 4 && openSecond())
        secondReader = std::thread(readPages, std::ref(*second), false);
    firstReader = std::thread(readPages, std::ref(document), true);
    auto stopReaders = [&] {
        for (TPageResult& left : queue.Stop())
            pictures.insert(pictures.end(), left.Pictures.begin(), left.Pictures.end());
        // The first reader before the second: until it has ended it may still start the second.
        firstReader.join();
        if (secondReader.joinable())
            secondReader.join();
        // What a reader finished while being stopped.
        for (TPageResult& left : queue.Stop())
            pictures.insert(pictures.end(), left.Pictures.begin(), left.Pictures.end());
    };

    std::string unreadable;
    int unreadablePages = 0;
    std::string ocrProblem, notRecognised;
    int notRecognisedPages = 0;
    try {
        for (int index = 0; index < document.PageCount(); ++index) {
            TPageResult page = queue.Take(index);
            pictures.insert(pictures.end(), page.Pictures.begin(), page.Pictures.end());
            if (page.Error)
                std::rethrow_exception(page.Error);
            if (!page.Unreadable.empty()) {
                std::fprintf(stderr, "pdftohtml: warning: %s\n", page.Unreadable.c_str());
                unreadable += (unreadablePages++ ? ", " : "") + std::to_string(index + 1);
            }
            if (!page.OcrProblem.empty()) {
                // Said once, before the page's progress line, for the importing program.
                if (ocrProblem.empty())
                    PrintLine("OCR-Unavailable: " + page.OcrProblem);
                ocrProblem = page.OcrProblem;
                notRecognised += (notRecognisedPages++ ? ", " : "") + std::to_string(index + 1);
            }
            output.Write(page.Html);
            PrintLine("Page-" + std::to_string(index + 1));
        }
    } catch (...) {
        stopReaders();
        throw;
    }
    stopReaders();
    if (unreadablePages == document.PageCount())
        throw EPDFError("no page could be read");
    if (unreadablePages > 0)
        std::fprintf(stderr,
                     "pdftohtml: warning: %d of %d pages could not be read and are left without text: %s\n",
                     unreadablePages, document.PageCount(), unreadable.c_str());
    if (notRecognisedPages > 0)
        std::fprintf(stderr,
                     "pdftohtml: warning: %d of %d pages without a text layer could not be read with OCR "
                     "and are left without text: %s. %s\n",
                     notRecognisedPages, document.PageCount(), notRecognised.c_str(), ocrProblem.c_str());
    output.Write("</body>\n</html>\n");
    output.Commit();
}

// -checkcopy: the permission alone, read the way a conversion reads it.
int CheckCopy(const fs::path& pdfFile) {
    try {
        TPDFDocument document(pdfFile);
        const bool allowed = document.CanCopyText();
        PrintLine(allowed ? "Copying: allowed" : "Copying: not allowed");
        return allowed ? ExitDone : ExitPermission;
    } catch (const EPDFPasswordError& error) {
        std::fprintf(stderr, "pdftohtml: %s: %s\n", pdfFile.string().c_str(), error.what());
        return ExitPassword;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pdftohtml: %s: %s\n", pdfFile.string().c_str(), error.what());
        return ExitRead;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool checkCopy = false;
    TOcrOptions ocr;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-checkcopy") {
            checkCopy = true;
            continue;
        }
        if (argument == "-ocr") {
            ocr.Enabled = true;
            continue;
        }
        if (argument == "-ocrlang") {
            // A list Tesseract cannot take costs the scans only, said as for missing data.
            if (i + 1 >= argc) {
                Usage();
                return ExitUsage;
            }
            ocr.Languages = argv[++i];
            continue;
        }
        if (argument == "-h" || argument == "-help" || argument == "--help" || argument == "-?") {
            Usage();
            return ExitDone;
        }
        if (argument == "-enc" && i + 1 < argc) {
            const int page = EncodingCodePage(argv[++i]);
            if (!page) {
                std::fprintf(stderr, "pdftohtml: unknown encoding %s (UTF-8, Windows-1250 to Windows-1258 or "
                                     "Windows-874)\n", argv[i]);
                return ExitUsage;
            }
            SetTextCodePage(page);
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            if (OptionsWithValue.count(argument) && i + 1 < argc)
                ++i;
            continue;
        }
        files.push_back(argument);
    }
    if (files.empty() || files.size() > (checkCopy ? 1u : 2u)) {
        Usage();
        return ExitUsage;
    }
    if (checkCopy)
        return CheckCopy(files[0]);
    fs::path pdfFile = files[0];
    fs::path htmlFile = files.size() == 2 ? fs::path(files[1]) : fs::path(pdfFile).replace_extension(".html");

    // Writing the HTML over the PDF would lose the PDF (pdftohtml notes.html, whose output is
    // named notes.html too).
    std::error_code same;
    if (fs::equivalent(pdfFile, htmlFile, same) && !same) {
        std::fprintf(stderr, "pdftohtml: %s: the output would replace the input\n",
                     htmlFile.string().c_str());
        return ExitUsage;
    }

    std::vector<fs::path> pictures;
    int code = ExitDone;
    try {
        TPDFDocument document(pdfFile);
        if (!document.CanCopyText()) {
            PrintLine("Permission Error: Copying of text from this document is not allowed.");
            return ExitPermission;
        }
        PrintLine("Pages: " + std::to_string(document.PageCount()));
        Convert(document, pdfFile, htmlFile, ocr, pictures);
        return ExitDone;
    } catch (const EOutputError& error) {
        std::fprintf(stderr, "pdftohtml: %s\n", error.what());
        code = ExitWrite;
    } catch (const EPDFError& error) {
        std::fprintf(stderr, "pdftohtml: %s: %s\n", pdfFile.string().c_str(), error.what());
        code = ExitRead;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pdftohtml: %s: %s\n", pdfFile.string().c_str(), error.what());
        code = ExitRead;
    }
    // Only what this run made goes; a file at the target from before is not ours to remove.
    for (const fs::path& picture : pictures) {
        std::error_code ignored;
        fs::remove(picture, ignored);
    }
    return code;
}
