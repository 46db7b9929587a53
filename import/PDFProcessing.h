#pragma once
// The page layout formatter of the PDF import. pdftohtml writes every run of text of a page as
// one absolutely positioned div, in the order the PDF draws them, which is often not the
// reading order. TComplexPDFRawTextFormatter splits the HTML into pages, puts each page's
// blocks into reading order (top to bottom, then left to right), drops blocks that repeat the
// one before them, and joins the blocks of one visual line into one text line, with an empty
// line where the vertical gap is large. Fonts and styles play no part.
#include "platform/Lines.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TRegExpr;
class TComplexPDFRawTextFormatter;

// A number of the tool's output: decimal digits; 0 when empty, not a number or too large for
// a 32-bit signed integer.
std::int32_t ReadPDFNumber(std::string_view digits);

class TBlockItem {
public:
    // line is one HTML line holding a positioned div; regExpr is the formatter's shared object.
    TBlockItem(TRegExpr& regExpr, const std::string& line);

    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Height = 0;
    std::string Text;
    bool Duplicate = false;
    // The page's regions (columns, the text above and below them) are read one after the
    // other; the tool starts each with a marker line when a page has more than one.
    std::int32_t Region = 0;
    bool Rotated = false; // in a region of rotated text (a watermark)
    bool Running = false; // a running header or footer, left out

    // 64 bits: top and height each come straight from the file and may both be near the limit.
    std::int64_t Bottom() const { return std::int64_t{Top} + Height; }
};

class TPage {
public:
    // lines: the page's HTML lines, without its marker line.
    TPage(std::span<const std::string> lines, TComplexPDFRawTextFormatter& formatter, TRegExpr& regExpr);

    // Appends the page's text lines.
    void GetLines(TStrings& lines) const;
    // Whether any block holds text (not only pictures or blanks): a scanned page has none.
    bool HasText() const;
    // The blocks of each visual line, in reading order.
    std::vector<std::vector<TBlockItem*>> VisualLines() const;

    std::vector<std::unique_ptr<TBlockItem>> Blocks; // reading order, without repeats
    TComplexPDFRawTextFormatter* Formatter;          // not owned
    std::int32_t Number = 0;                         // from the page's marker
    bool Unreadable = false; // our pdftohtml could not read it: no text, and not a scan
    bool Recognised = false; // it had no text layer and our pdftohtml read it with OCR

private:
    void ReadBlocks(std::span<const std::string> lines);
    void SortBlocks();
    void RemoveDuplicates();

    TRegExpr* FRegExpr; // not owned
};

struct TPDFLayoutOptions {
    // Drop running headers and footers: lines above or below the page's body (apart from it by
    // a gap), or rotated across it, that stand at the same height, with the same text apart
    // from its numbers, on most pages.
    bool RemoveRunningLines = false;
    // Patterns of lines that are never taken for running lines (the question numbers, which
    // head every page of a dump with one question a page).
    TStrings KeepPatterns;
};

class TComplexPDFRawTextFormatter {
public:
    // Reads the whole HTML file and builds all pages. Raises EFileError when it cannot be read.
    explicit TComplexPDFRawTextFormatter(const std::filesystem::path& htmlFileName,
                                         const TPDFLayoutOptions& options = {});
    ~TComplexPDFRawTextFormatter();
    TComplexPDFRawTextFormatter(const TComplexPDFRawTextFormatter&) = delete;
    TComplexPDFRawTextFormatter& operator=(const TComplexPDFRawTextFormatter&) = delete;

    // Appends the text lines of all pages, page after page.
    void GetLines(TStrings& lines) const;
    // Writes the lines, each followed by CR LF, replacing an existing file. Raises EFileError.
    void SaveToFile(const std::filesystem::path& fileName) const;

    // The numbers of the pages without any text: scanned pages, which need OCR.
    std::vector<std::int32_t> PagesWithoutText() const;
    // The numbers of the pages that our pdftohtml could not read.
    std::vector<std::int32_t> UnreadablePages() const;
    // The numbers of the pages without a text layer that our pdftohtml read with OCR.
    std::vector<std::int32_t> RecognisedPages() const;

    std::vector<std::unique_ptr<TPage>> Pages; // file order

private:
    void RemoveRunningLines(const TStrings& keepPatterns);

    std::unique_ptr<TRegExpr> FRegExpr; // shared by all pages and blocks
};
