#pragma once
// The rich-text document that text areas render into and that the views, the clipboard and the
// RTF writer read. It is a plain data model: paragraphs, each in a paragraph style, holding
// items (text in a text style, a JPEG picture, or a table whose cells are documents again).
//
// Style numbers follow the program's one style sheet:
//   text style 0 "Normal text" (Arial), 1 "Bold" (Arial, bold);
//   paragraph style 0 "Paragraph Style" (left aligned), 1 "Centered".
#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

constexpr int TextStyleNormal = 0;
constexpr int TextStyleBold = 1;
constexpr int ParaStyleLeft = 0;
constexpr int ParaStyleCentered = 1;

// A picture file that exists but is not a JPEG picture we can read.
class EInvalidPicture : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TVAlign { Baseline, Middle };

// A JPEG picture. The file's bytes are kept, so that the views and the RTF writer show and
// write exactly the picture that was checked here, without going back to the file.
struct TPicture {
    std::filesystem::path File;
    int Width = 0; // pixels, from the JPEG header
    int Height = 0;
    std::shared_ptr<const std::string> Data; // the whole JPEG file
    TVAlign VAlign = TVAlign::Baseline;

    // Reads the file and its JPEG header. Raises EInvalidPicture when the file cannot be read
    // or is not a JPEG picture.
    static TPicture LoadJpeg(const std::filesystem::path& file);
};

struct TTextItem {
    std::string Text; // in the document's code page
    int Style = TextStyleNormal;
};

class TTable;

using TItem = std::variant<TTextItem, TPicture, std::unique_ptr<TTable>>;

struct TParagraph {
    int Style = ParaStyleLeft;
    std::vector<TItem> Items;
};

class TRichDocument {
public:
    TRichDocument();
    ~TRichDocument();
    TRichDocument(TRichDocument&&) noexcept;
    TRichDocument& operator=(TRichDocument&&) noexcept;

    // newParagraph false continues the last paragraph (the first item always opens one; its
    // paragraph style is then paraStyle).
    void AddText(std::string text, int textStyle, bool newParagraph, int paraStyle = ParaStyleLeft);
    void AddPicture(TPicture picture, bool newParagraph, int paraStyle = ParaStyleLeft);
    // A table always stands in a paragraph of its own. Returns the table, now owned here.
    TTable& AddTable(std::unique_ptr<TTable> table, int paraStyle = ParaStyleLeft);

    // The code page of every text item (Windows-1252, another single-byte Windows page, or
    // 65001 for UTF-8); the text of the exam it shows.
    int CodePage = 1252;

    void Clear() { FParagraphs.clear(); }
    bool IsEmpty() const { return FParagraphs.empty(); }
    const std::vector<TParagraph>& Paragraphs() const { return FParagraphs; }

    // The document as plain text: paragraphs end with CR LF, a picture contributes nothing,
    // a table one line per row with its cells' texts separated by a tab.
    std::string PlainText() const;

private:
    TParagraph& Target(bool newParagraph, int paraStyle);

    std::vector<TParagraph> FParagraphs;
};

struct TTableCell {
    int BestWidth = 0; // pixels; 0 lets the view choose
    TRichDocument Document;
};

class TTable {
public:
    TTable(int rows, int cols);

    int RowCount() const { return FRows; }
    int ColCount() const { return FCols; }
    TTableCell& Cell(int row, int col);
    const TTableCell& Cell(int row, int col) const;

    int CellPadding = 1;
    int BorderWidth = 1;
    int BorderHSpacing = 2;
    int BorderVSpacing = 2;

private:
    int FRows, FCols;
    std::vector<TTableCell> FCells; // row by row
};
