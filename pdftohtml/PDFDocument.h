// A PDF file opened with MuPDF, read one page at a time into the pieces that
// the page layout places. Only the page being read is held in memory.
#pragma once

#include "PageLayout.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct fz_context;
struct fz_document;

namespace pdftohtml {

class EPDFError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EPDFPasswordError : public EPDFError {
public:
    using EPDFError::EPDFError;
};

// One picture that cannot be turned into a JPEG file; the page goes on without it.
class EPictureError : public EPDFError {
public:
    using EPDFError::EPDFError;
};

// A file of the output cannot be created or written; the message holds the system's reason.
class EOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates folder/name as a new file, never following a link nor opening what is there: when
// the name is taken, "-2", "-3" ... go before its extension, and name is set to the name used.
// Raises EOutputError when no file can be created.
int CreateNewFile(const std::filesystem::path& folder, std::string& name);

// Writes all of data to fd, then closes it; on failure removes fileName and raises EOutputError.
void WriteNewFile(int fd, const std::filesystem::path& fileName, const unsigned char* data, size_t size);

struct TPageContent {
    double Width = 0, Height = 0; // points
    std::vector<TTextPiece> Texts;
    std::vector<TPicturePiece> Pictures;
    bool Recognised = false; // the page had no text layer and was read with OCR
    std::string OcrProblem;  // why a page without a text layer could not be read with OCR
};

class TPageRecognizer;

class TPDFDocument {
public:
    // Raises EPDFPasswordError when the file needs a password, EPDFError when it cannot be read
    // or holds no page.
    explicit TPDFDocument(const std::filesystem::path& fileName);
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    bool CanCopyText() const;
    int PageCount() const { return Pages; }

    // Reads page index (from 0). Every picture drawn on it is written into folder under
    // pictureName(n) (or a name made from it when that is taken), n counting the page's
    // pictures from 1; each file written is added to written, also when a later one fails.
    // Tiles that touch are written as one picture, specks and a scanned page's picture behind
    // its text layer are left out, and a picture larger than it is shown is made smaller. A
    // picture that cannot be decoded is left out with a warning on standard error, and so are
    // all pictures of a page that cannot be read with them: the text is what the import needs.
    // A picture file that cannot be written raises EOutputError.
    // With a recognizer, a page without any text is drawn and read with OCR: its lines become
    // the page's text, and the areas of the scan that are pictures become picture files in
    // place of the whole scan. A page where OCR finds no text keeps its pictures as they are.
    TPageContent ReadPage(int index, const std::filesystem::path& folder,
                          const std::function<std::string(int)>& pictureName,
                          std::vector<std::filesystem::path>& written, TPageRecognizer* recognizer = nullptr);

private:
    struct TContextDrop {
        void operator()(fz_context* context) const;
    };
    struct TDocumentDrop {
        fz_context* Context;
        void operator()(fz_document* document) const;
    };

    std::unique_ptr<fz_context, TContextDrop> Context;
    std::unique_ptr<fz_document, TDocumentDrop> Document;
    int Pages = 0;
};

} // namespace pdftohtml
