// Text recognition (OCR) of a page that has no text layer, with Tesseract: the page's image
// goes in, its lines come out placed on the page as the text of a PDF would be, with the areas
// that the layout analysis takes for pictures.
#pragma once

#include "PageLayout.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace pdftohtml {

// Tesseract cannot read pages here (not built in, or the language data is missing); the
// message says what to install.
class EOcrUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The languages Tesseract reads when none are named.
constexpr const char* DefaultOcrLanguages = "eng";

// A grey image of a page: one byte a pixel, 0 black.
struct TPageImage {
    const unsigned char* Samples = nullptr;
    int Width = 0, Height = 0;
    int Stride = 0;
    double PixelsPerPoint = 0;
    // Where pixel (0, 0) lies on the page, in points from its top left corner.
    double Left = 0, Top = 0;
};

// An area of the page, in points from its top left corner.
struct TPageArea {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TRecognisedPage {
    std::vector<TTextPiece> Lines; // one piece a recognised line, in points
    std::vector<TPageArea> Pictures;
};

// One Tesseract engine; it reads one page at a time, so every reader thread has its own.
// The language data is loaded at the first page, so that a document without scans costs
// nothing.
class TPageRecognizer {
public:
    explicit TPageRecognizer(std::string languages);
    ~TPageRecognizer();
    TPageRecognizer(const TPageRecognizer&) = delete;
    TPageRecognizer& operator=(const TPageRecognizer&) = delete;

    // Raises EOcrUnavailable when Tesseract cannot start with the languages (again at every
    // page: the reason is the same each time, and the caller says it once).
    TRecognisedPage Recognise(const TPageImage& image);

    // Called on the reader's thread as a page is about to be drawn and read, before anything
    // else: the first scan of a document is where a second reader starts to pay off.
    std::function<void()> BeforePage;

private:
    struct TApiEnd {
        void operator()(tesseract::TessBaseAPI* api) const;
    };

    void Start();

    std::string Languages;
    std::string Problem; // why Start failed
    std::unique_ptr<tesseract::TessBaseAPI, TApiEnd> Api;
};

} // namespace pdftohtml
