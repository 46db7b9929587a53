#include "PageLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pdftohtml {

namespace {

// Fractions of the font size. Pieces whose baselines differ by at most BaselineTolerance are one
// visual line. Within a line, a gap below WordGap joins two pieces directly (a word drawn in parts),
// a gap up to ColumnGap joins them with one blank, and a wider gap (a table column) leaves two
// blocks, which the reader joins with a blank of its own.
constexpr double BaselineTolerance = 0.4;
constexpr double WordGap = 0.15;
constexpr double ColumnGap = 1.0;
// A piece drawn again over the same text (fake bold, shadows) starts this close to the first one.
constexpr double RepeatOffset = 0.2;
// A piece that starts this far inside the one before it overlaps it rather than continuing it.
constexpr double Overlap = 0.5;

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
constexpr int HighTable[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsBlank(char c) {
    return c == ' ';
}

std::string Trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

struct TRun {
    double Left, Right;
    std::string Text;
};

// Merges the pieces of one visual line, sorted by left, into runs.
std::vector<TRun> MergeLine(const std::vector<const TTextPiece*>& line) {
    std::vector<TRun> runs;
    const TTextPiece* previous = nullptr;
    for (const TTextPiece* piece : line) {
        if (previous) {
            double size = std::max(previous->Size, piece->Size);
            if (piece->Text == previous->Text &&
                std::fabs(piece->Left - previous->Left) < RepeatOffset * size)
                continue;
            TRun& run = runs.back();
            double gap = piece->Left - run.Right;
            if (gap >= -Overlap * size && gap <= ColumnGap * size) {
                if (gap >= WordGap * size)
                    run.Text += ' ';
                run.Text += piece->Text;
                run.Right = std::max(run.Right, piece->Right);
                previous = piece;
                continue;
            }
        }
        runs.push_back({piece->Left, piece->Right, piece->Text});
        previous = piece;
    }
    return runs;
}

} // namespace

int ToLayoutUnits(double points) {
    double units = std::round(points * LayoutScale);
    if (!(units > 0))
        return 0;
    if (units > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(units);
}

char UnicodeToWindows1252(int c) {
    if (c == '\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000)
        return ' ';
    if (c >= 0 && c < 0x20)
        return ' '; // a control character must not break the line of its block
    if (c < 0x7F || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (HighTable[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

std::string Utf8ToWindows1252(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        int length = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
        int c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += UnicodeToWindows1252(c);
        i += length;
    }
    return out;
}

void AppendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

std::vector<TLayoutBlock> LayOutPage(std::vector<TTextPiece> texts,
                                     const std::vector<TPicturePiece>& pictures) {
    for (TTextPiece& piece : texts)
        piece.Text = Trimmed(piece.Text);
    std::erase_if(texts, [](const TTextPiece& piece) { return piece.Text.empty(); });
    std::stable_sort(texts.begin(), texts.end(),
                     [](const TTextPiece& a, const TTextPiece& b) { return a.Baseline < b.Baseline; });

    std::vector<TLayoutBlock> blocks;
    int previousTop = -1;
    size_t first = 0;
    while (first < texts.size()) {
        // Measured from the line's largest piece, so that a superscript or subscript (drawn
        // a third of the size higher or lower) stays on the line it belongs to.
        const TTextPiece* reference = &texts[first];
        size_t end = first + 1;
        for (; end < texts.size(); ++end) {
            const TTextPiece& next = texts[end];
            double size = std::max(reference->Size, next.Size);
            if (next.Baseline - reference->Baseline > std::max(0.5, BaselineTolerance * size))
                break;
            if (next.Size > reference->Size)
                reference = &next;
        }

        std::vector<const TTextPiece*> line;
        double top = texts[first].Top;
        double bottom = texts[first].Bottom;
        for (size_t i = first; i < end; ++i) {
            line.push_back(&texts[i]);
            top = std::min(top, texts[i].Top);
            bottom = std::max(bottom, texts[i].Bottom);
        }
        std::stable_sort(line.begin(), line.end(),
                         [](const TTextPiece* a, const TTextPiece* b) { return a->Left < b->Left; });

        // A line further down the page must not sort above the one before it because a larger
        // font reaches higher: the reader orders blocks by their tops alone.
        int lineTop = std::max(ToLayoutUnits(top), previousTop + 1);
        int lineHeight = std::max(0, ToLayoutUnits(bottom) - lineTop);
        previousTop = lineTop;
        for (const TRun& run : MergeLine(line)) {
            TLayoutBlock block{lineTop, ToLayoutUnits(run.Left), 0, lineHeight, {}};
            block.Width = std::max(0, ToLayoutUnits(run.Right) - block.Left);
            AppendEscaped(block.Html, run.Text);
            blocks.push_back(std::move(block));
        }
        first = end;
    }

    for (const TPicturePiece& picture : pictures) {
        TLayoutBlock block{ToLayoutUnits(picture.Top), ToLayoutUnits(picture.Left), 0, 0, {}};
        block.Width = std::max(0, ToLayoutUnits(picture.Right) - block.Left);
        block.Height = std::max(0, ToLayoutUnits(picture.Bottom) - block.Top);
        block.Html = "<img src=\"" + picture.FileName + "\" width=\"" + std::to_string(block.Width) +
                     "\" height=\"" + std::to_string(block.Height) + "\">";
        blocks.push_back(std::move(block));
    }

    std::stable_sort(blocks.begin(), blocks.end(), [](const TLayoutBlock& a, const TLayoutBlock& b) {
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    return blocks;
}

void AppendPageHtml(std::string& out, int pageNumber, double pageWidth, double pageHeight,
                    const std::vector<TLayoutBlock>& blocks) {
    std::string number = std::to_string(pageNumber);
    out += "<!-- Page " + number + " -->\n";
    out += "<style type=\"text/css\">\n";
    out += ".page" + number + "{position:relative;width:" + std::to_string(ToLayoutUnits(pageWidth)) +
           "px;height:" + std::to_string(ToLayoutUnits(pageHeight)) + "px;white-space:nowrap}\n";
    out += "</style>\n";
    // The frame is opened and closed on lines of their own, so that no line but a block's
    // holds a whole div.
    out += "<div class=\"page" + number + "\">\n";
    for (const TLayoutBlock& block : blocks) {
        out += "<div style=\"position:absolute;top:" + std::to_string(block.Top) +
               ";left:" + std::to_string(block.Left) + ";width:" + std::to_string(block.Width) +
               ";height:" + std::to_string(block.Height) + "\">";
        out += block.Html;
        out += "</div>\n";
    }
    out += "</div>\n";
}

} // namespace pdftohtml
