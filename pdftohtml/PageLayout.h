// The page layout of the HTML that pdftohtml writes: which pieces of text form
// one visual line, where every block stands, and how text becomes HTML in the
// code page asked for (Windows-1252 unless told otherwise). Knows nothing of MuPDF, so it can be tested on made-up pages.
#pragma once

#include <string>
#include <vector>

namespace pdftohtml {

// Positions are in PDF points, measured from the page's top left corner, y growing downwards.
struct TTextPiece {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Baseline = 0;
    double Size = 0;  // font size in points
    std::string Text; // bytes in the text code page, not yet escaped
    // Text that does not run left to right (a watermark across the page, a label up the margin):
    // it is kept out of the lines it crosses.
    bool Rotated = false;
};

// One character as the PDF draws it, with its horizontal extent in points.
struct TGlyph {
    int Unicode = 0;
    double Left = 0, Right = 0;
};

struct TPicturePiece {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::string FileName; // bare name of the JPEG file beside the HTML file
};

// One positioned block of the HTML, in output units.
struct TLayoutBlock {
    int Top = 0, Left = 0, Width = 0, Height = 0;
    std::string Html; // already escaped content of the div
    // Blocks are read region by region, each region by top, then left: a page of two columns
    // has the text above them, each column and the text below them as regions of their own.
    int Region = 0;
    bool Rotated = false; // text that does not run left to right: a region of its own
};

// The line that starts each region of a page that has more than one; the formatter ends a line
// there and reads each region on its own. A region of rotated text (a watermark) has its own
// marker, so that the reader can tell it from the text it crosses.
constexpr const char* RegionMarker = "<!-- Region -->";
constexpr const char* RotatedRegionMarker = "<!-- Region rotated -->";
// The line that a page which could not be read holds, so that the reader can tell it from a
// page without text.
constexpr const char* UnreadableMarker = "<!-- Unreadable -->";
// The line that a page read with OCR holds (it had no text layer), so that the reader can tell
// a scan where OCR found nothing from a scan that was not read.
constexpr const char* RecognisedMarker = "<!-- Recognised -->";

// Output units per PDF point: a 612 x 792 pt page is 918 x 1188.
constexpr double LayoutScale = 1.5;

// Turns the pieces of one page into blocks in reading order: region by region, each by top,
// then left. Pieces on one baseline share one top and one height, so that a reader which joins
// blocks of equal top sees them as one line; pieces that touch or stand a word apart are merged
// into one block. Columns become regions of their own, read one after the other; rotated text
// comes last, each piece a line of its own. A word hyphenated at a line end is joined again
// when the next line goes on with it. A page too large for the output units is scaled down
// as a whole, so that every line keeps a top of its own.
std::vector<TLayoutBlock> LayOutPage(std::vector<TTextPiece> texts,
                                     const std::vector<TPicturePiece>& pictures);

// The text of a line of glyphs in Windows-1252: a spacing accent drawn over or under a letter
// (as TeX draws them) is composed with it into the accented letter.
std::string GlyphsToWindows1252(const std::vector<TGlyph>& glyphs);

// Whether a character is a spacing accent that may compose with a letter; a line without any
// needs no glyph positions.
bool IsSpacingAccent(int unicode);

// The Windows-1252 byte of a Unicode character, or '?' when the code page has none.
// Every kind of horizontal white space and the no-break space become a plain blank.
char UnicodeToWindows1252(int c);

// Decodes UTF-8 (a file name) into Windows-1252; bytes that are not valid UTF-8 become '?'.
std::string Utf8ToWindows1252(const std::string& text);

// The code page of the text the tool writes: 1252 (the default), another single-byte Windows
// page or 65001 for UTF-8. Set once, before any page is read.
void SetTextCodePage(int codePage);
int TextCodePage();
// A character in the text code page, white space and control characters as a blank as above;
// in Windows-1252 '?' when it has no byte, in another single-byte page its stand-in first.
std::string EncodeUnicode(int c);
// GlyphsToWindows1252 in the text code page.
std::string GlyphsToText(const std::vector<TGlyph>& glyphs);
// A UTF-8 name (of a file) in the text code page.
std::string Utf8ToText(const std::string& text);

// Escapes & < > and " so that the text reads back unchanged from the HTML.
void AppendEscaped(std::string& out, const std::string& text);

// Rounds to the nearest output unit; positions above or left of the page become 0.
int ToLayoutUnits(double points);

// The lines of one page: marker, style block, page frame, one div per block.
void AppendPageHtml(std::string& out, int pageNumber, double pageWidth, double pageHeight,
                    const std::vector<TLayoutBlock>& blocks);

} // namespace pdftohtml
