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

struct TPageContent {
    double Width = 0, Height = 0; // points
    std::vector<TTextPiece> Texts;
    std::vector<TPicturePiece> Pictures;
};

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
    // pictureName(n), n counting the page's pictures from 1; each file written is added to written,
    // also when a later one fails. A picture that cannot be decoded is left out with a warning on
    // standard error, and so are all pictures of a page that cannot be read with them: the text
    // is what the import needs.
    TPageContent ReadPage(int index, const std::filesystem::path& folder,
                          const std::function<std::string(int)>& pictureName,
                          std::vector<std::filesystem::path>& written);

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
