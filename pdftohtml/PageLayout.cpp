#include "PageLayout.h"

#include "platform/CodePage.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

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

// Spacing accents and the letters they compose with.
struct TAccent {
    const char32_t* Accents;
    const char32_t* Bases;
    const char32_t* Composed;
};
const TAccent Accents[] = {
    {U"\u00B4\u02CA", U"AEIOUYaeiouyCcNnSsZzLlRr\u0131", U"ÁÉÍÓÚÝáéíóúýĆćŃńŚśŹźĹĺŔŕí"},
    {U"`\u02CB", U"AEIOUaeiou\u0131", U"ÀÈÌÒÙàèìòùì"},
    {U"\u00A8", U"AEIOUYaeiouy\u0131", U"ÄËÏÖÜŸäëïöüÿï"},
    {U"^\u02C6", U"AEIOUaeiou\u0131", U"ÂÊÎÔÛâêîôûî"},
    {U"~\u02DC", U"ANOano", U"ÃÑÕãñõ"},
    {U"\u00B8", U"CcSsTt", U"ÇçŞşŢţ"},
    {U"\u02C7", U"SsZzCcEeRrNnDd", U"ŠšŽžČčĚěŘřŇňĎď"},
    {U"\u02DA", U"AaUu", U"ÅåŮů"},
    {U"\u00AF\u02C9", U"AEIOUaeiou\u0131", U"ĀĒĪŌŪāēīōūī"},
    {U"\u02D8", U"AaGgUu", U"ĂăĞğŬŭ"},
    {U"\u02D9", U"ZzEeCcGgI", U"ŻżĖėĊċĠġİ"},
    {U"\u02DD", U"OoUu", U"ŐőŰű"},
    {U"\u02DB", U"AaEeIiUu", U"ĄąĘęĮįŲų"},
};

// The letter that accent and base compose into, or 0.
int Compose(int accent, int base) {
    for (const TAccent& entry : Accents) {
        if (std::u32string_view(entry.Accents).find(static_cast<char32_t>(accent)) ==
            std::u32string_view::npos)
            continue;
        size_t at = std::u32string_view(entry.Bases).find(static_cast<char32_t>(base));
        return at == std::u32string_view::npos ? 0 : static_cast<int>(entry.Composed[at]);
    }
    return 0;
}

// An accent stands over (or under) a letter when its middle lies within the letter's width.
bool Covers(const TGlyph& letter, const TGlyph& accent) {
    double middle = (accent.Left + accent.Right) / 2;
    return letter.Right > letter.Left && middle >= letter.Left && middle <= letter.Right;
}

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
    char32_t c;
    while (i < text.size()) {
        if (DecodeUtf8(text, i, c)) {
            out += UnicodeToWindows1252(static_cast<int>(c));
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

namespace {
int TextPage = CpWindows1252;
} // namespace

void SetTextCodePage(int codePage) {
    TextPage = IsSupportedCodePage(codePage) ? codePage : CpWindows1252;
}

int TextCodePage() {
    return TextPage;
}

std::string EncodeUnicode(int c) {
    const char classic = UnicodeToWindows1252(c);
    if (TextPage == CpWindows1252 || c < 0x80 || classic == ' ')
        return std::string(1, classic);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return "?";
    std::string bytes = EncodeCharacter(static_cast<char32_t>(c), TextPage);
    return bytes.empty() ? std::string("?") : bytes;
}

std::string Utf8ToText(const std::string& text) {
    if (TextPage == CpWindows1252)
        return Utf8ToWindows1252(text);
    return FromUtf8(text, TextPage);
}

bool IsSpacingAccent(int unicode) {
    // Asked for every character of a page: the table's accents, without a look at the table.
    switch (unicode) {
    case '`':
    case '^':
    case '~':
    case 0xA8:
    case 0xAF:
    case 0xB4:
    case 0xB8:
        return true;
    default:
        return unicode >= 0x2C6 && unicode <= 0x2DD;
    }
}

namespace {

// The glyphs' text in the page with encode.
template <class TEncode> std::string ComposeGlyphs(const std::vector<TGlyph>& glyphs, TEncode encode) {
    std::string out;
    std::vector<bool> used(glyphs.size(), false);
    size_t lastStart = 0; // where the bytes of the last character written begin
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (used[i])
            continue;
        // The accent may come before its letter or after it, as the PDF happens to draw them.
        int composed = 0;
        size_t base = i;
        for (size_t k : {i + 1, i - 1}) {
            if (k >= glyphs.size() || used[k] || composed)
                continue;
            if (Covers(glyphs[k], glyphs[i]) && (composed = Compose(glyphs[i].Unicode, glyphs[k].Unicode)))
                base = k;
        }
        if (!composed) {
            lastStart = out.size();
            out += encode(glyphs[i].Unicode);
            continue;
        }
        used[base] = true;
        if (base < i)
            out.resize(lastStart); // the letter written just before
        lastStart = out.size();
        // A letter the code page lacks keeps at least its base letter.
        const std::string c = encode(composed);
        out += c == "?" ? encode(glyphs[base].Unicode == 0x131 ? 'i' : glyphs[base].Unicode) : c;
    }
    return out;
}

} // namespace

std::string GlyphsToWindows1252(const std::vector<TGlyph>& glyphs) {
    return ComposeGlyphs(glyphs, [](int c) { return std::string(1, UnicodeToWindows1252(c)); });
}

std::string GlyphsToText(const std::vector<TGlyph>& glyphs) {
    return ComposeGlyphs(glyphs, EncodeUnicode);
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

namespace {

// Every position of the HTML stays below this many units, far inside what its readers take
// as a 32-bit number, with room for the heights added to the tops.
constexpr double MaxUnits = 1e9;

// Columns: a side of a gutter must hold this many lines and reach this share of the width of
// the text around it, so that a table, a row of choices side by side or a column of marks
// beside the text stays one region read line by line.
constexpr size_t MinColumnLines = 5;
constexpr double MinColumnShare = 0.3;
// The gutter is looked for in the middle of the text, and must be at least this wide (a
// fraction of the font size: more than a word gap).
constexpr double GutterSearchMargin = 0.2;
constexpr double MinGutter = 0.5;
constexpr int MaxColumnDepth = 3;

using TLinePieces = std::vector<const TTextPiece*>;

// Groups pieces, sorted by baseline, into visual lines. Measured from the line's largest piece,
// so that a superscript or subscript (drawn a third of the size higher or lower) stays on the
// line it belongs to.
std::vector<TLinePieces> GroupLines(std::vector<const TTextPiece*> pieces) {
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const TTextPiece* a, const TTextPiece* b) { return a->Baseline < b->Baseline; });
    std::vector<TLinePieces> lines;
    size_t first = 0;
    while (first < pieces.size()) {
        const TTextPiece* reference = pieces[first];
        size_t end = first + 1;
        for (; end < pieces.size(); ++end) {
            const TTextPiece& next = *pieces[end];
            double size = std::max(reference->Size, next.Size);
            if (next.Baseline - reference->Baseline > std::max(0.5, BaselineTolerance * size))
                break;
            if (next.Size > reference->Size)
                reference = &next;
        }
        lines.emplace_back(pieces.begin() + first, pieces.begin() + end);
        first = end;
    }
    return lines;
}

double MedianSize(const std::vector<TLinePieces>& lines) {
    std::vector<double> sizes;
    for (const TLinePieces& line : lines)
        for (const TTextPiece* piece : line)
            sizes.push_back(piece->Size);
    if (sizes.empty())
        return 0;
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    return sizes[sizes.size() / 2];
}

// Finds the widest stretch in the middle of the text that the fewest pieces cross; false when
// there is none wide enough for a gutter.
bool FindGutter(const std::vector<TLinePieces>& lines, double left, double right, double size, double& g0,
                double& g1) {
    std::vector<std::pair<double, int>> events;
    for (const TLinePieces& line : lines)
        for (const TTextPiece* piece : line) {
            events.push_back({piece->Left, +1});
            events.push_back({piece->Right, -1});
        }
    std::sort(events.begin(), events.end());
    const double width = right - left;
    const double from = left + GutterSearchMargin * width, to = right - GutterSearchMargin * width;
    int coverage = 0;
    int best = -1;
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        coverage += events[i].second;
        double x0 = events[i].first, x1 = events[i + 1].first;
        double middle = (x0 + x1) / 2;
        if (x1 - x0 < MinGutter * size || middle < from || middle > to)
            continue;
        if (best < 0 || coverage < best || (coverage == best && x1 - x0 > g1 - g0)) {
            best = coverage;
            g0 = x0;
            g1 = x1;
        }
    }
    return best >= 0;
}

struct TSide {
    std::vector<TLinePieces> Lines;
    double Left = std::numeric_limits<double>::max(), Right = std::numeric_limits<double>::lowest();
    void Add(TLinePieces line) {
        for (const TTextPiece* piece : line) {
            Left = std::min(Left, piece->Left);
            Right = std::max(Right, piece->Right);
        }
        Lines.push_back(std::move(line));
    }
    bool IsColumn(double width) const {
        return Lines.size() >= MinColumnLines && Right - Left >= MinColumnShare * width;
    }
};

// Splits lines (in baseline order) into regions in reading order: where a gutter runs between
// two columns, the text above, each column and the text below become regions of their own,
// and each column is looked at again for columns inside it.
void OrderRegions(const std::vector<TLinePieces>& lines, int depth, std::vector<TLinePieces>& regions) {
    TLinePieces flow;
    auto addFlow = [&](const TLinePieces& line) { flow.insert(flow.end(), line.begin(), line.end()); };
    auto flushFlow = [&] {
        if (!flow.empty())
            regions.push_back(std::move(flow));
        flow.clear();
    };
    double left = std::numeric_limits<double>::max(), right = std::numeric_limits<double>::lowest();
    for (const TLinePieces& line : lines)
        for (const TTextPiece* piece : line) {
            left = std::min(left, piece->Left);
            right = std::max(right, piece->Right);
        }
    double g0 = 0, g1 = 0;
    if (depth >= MaxColumnDepth || lines.size() < MinColumnLines ||
        !FindGutter(lines, left, right, MedianSize(lines), g0, g1)) {
        for (const TLinePieces& line : lines)
            addFlow(line);
        flushFlow();
        return;
    }

    const double width = right - left;
    TSide leftSide, rightSide;
    std::vector<const TLinePieces*> section;
    auto closeSection = [&] {
        if (leftSide.IsColumn(width) && rightSide.IsColumn(width)) {
            flushFlow();
            OrderRegions(leftSide.Lines, depth + 1, regions);
            OrderRegions(rightSide.Lines, depth + 1, regions);
        } else {
            for (const TLinePieces* line : section)
                addFlow(*line);
        }
        section.clear();
        leftSide = TSide();
        rightSide = TSide();
    };
    for (const TLinePieces& line : lines) {
        bool crosses = std::any_of(line.begin(), line.end(), [&](const TTextPiece* piece) {
            return piece->Left < g1 && piece->Right > g0;
        });
        if (crosses) {
            closeSection();
            addFlow(line);
            continue;
        }
        section.push_back(&line);
        TLinePieces onLeft, onRight;
        for (const TTextPiece* piece : line)
            (piece->Right <= g0 ? onLeft : onRight).push_back(piece);
        if (!onLeft.empty())
            leftSide.Add(std::move(onLeft));
        if (!onRight.empty())
            rightSide.Add(std::move(onRight));
    }
    closeSection();
    flushFlow();
}

bool IsLowerLetter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (u >= 0xDF && u != 0xF7) || u == 0x9A || u == 0x9C || u == 0x9E;
}

// The same for a character, whatever the text code page: a letter of Windows-1252 as there,
// another by its Unicode case.
bool IsLowerLetter(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z';
    const char b = CodePointToWin1252(c);
    if (b != '?')
        return IsLowerLetter(b);
    return c != 0xFFFD && u_islower(static_cast<UChar32>(c));
}

// The characters of a text in the text code page, each with where its bytes begin.
std::vector<std::pair<char32_t, size_t>> Characters(const std::string& text, size_t limit) {
    std::vector<std::pair<char32_t, size_t>> out;
    size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        const size_t start = i;
        char32_t c;
        if (TextPage == CpUtf8) {
            if (!DecodeUtf8(text, i, c)) {
                c = 0xFFFD;
                i = start + 1;
            }
        } else {
            c = CodePageToCodePoint(TextPage, static_cast<unsigned char>(text[i++]));
        }
        out.emplace_back(c, start);
    }
    return out;
}

// Joins a word hyphenated at the end of a line with its rest at the start of the next line,
// as a reader of the printed page does; a hyphen that the next line does not continue (a dash,
// a range, a word that goes on in capitals) stays.
void JoinHyphenatedWords(std::vector<std::vector<TRun>>& lines) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].empty() || lines[i + 1].empty())
            continue;
        std::string& end = lines[i].back().Text;
        std::string& next = lines[i + 1].front().Text;
        const auto last = Characters(end, std::string::npos);
        const auto first = Characters(next, 2);
        size_t n = last.size();
        if (n < 3 || (last[n - 1].first != '-' && last[n - 1].first != 0xAD) || !IsLowerLetter(last[n - 2].first) ||
            first.size() < 2 || !IsLowerLetter(first[0].first) || !IsLowerLetter(first[1].first))
            continue;
        size_t wordEnd = next.find(' ');
        if (wordEnd == std::string::npos)
            wordEnd = next.size();
        end.replace(last[n - 1].second, std::string::npos, next, 0, wordEnd);
        next = Trimmed(next.substr(wordEnd));
        if (next.empty())
            lines[i + 1].erase(lines[i + 1].begin());
    }
}

struct TBox {
    double Left = std::numeric_limits<double>::max(), Top = std::numeric_limits<double>::max();
    double Right = std::numeric_limits<double>::lowest(), Bottom = std::numeric_limits<double>::lowest();
    void Add(const TTextPiece& piece) {
        Left = std::min(Left, piece.Left);
        Top = std::min(Top, piece.Top);
        Right = std::max(Right, piece.Right);
        Bottom = std::max(Bottom, piece.Bottom);
    }
    // 0 inside, else how far the point lies outside.
    double Distance(double x, double y) const {
        double dx = std::max({Left - x, 0.0, x - Right});
        double dy = std::max({Top - y, 0.0, y - Bottom});
        return std::hypot(dx, dy);
    }
};

// The blocks of one region, its lines in baseline order.
void LayOutRegion(const TLinePieces& pieces, int region, std::vector<TLayoutBlock>& blocks) {
    std::vector<TLinePieces> lines = GroupLines(pieces);
    std::vector<std::vector<TRun>> runs;
    for (TLinePieces& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const TTextPiece* a, const TTextPiece* b) { return a->Left < b->Left; });
        runs.push_back(MergeLine(line));
    }
    JoinHyphenatedWords(runs);

    int previousTop = -1;
    for (size_t k = 0; k < lines.size(); ++k) {
        double top = lines[k].front()->Top;
        double bottom = lines[k].front()->Bottom;
        for (const TTextPiece* piece : lines[k]) {
            top = std::min(top, piece->Top);
            bottom = std::max(bottom, piece->Bottom);
        }
        // A line further down the page must not sort above the one before it because a larger
        // font reaches higher: the reader orders blocks by their tops alone.
        int lineTop = std::max(ToLayoutUnits(top),
                               previousTop < std::numeric_limits<int>::max() ? previousTop + 1 : previousTop);
        int lineHeight = std::max(0, ToLayoutUnits(bottom) - lineTop);
        previousTop = lineTop;
        for (const TRun& run : runs[k]) {
            TLayoutBlock block{lineTop, ToLayoutUnits(run.Left), 0, lineHeight, {}, region};
            block.Width = std::max(0, ToLayoutUnits(run.Right) - block.Left);
            AppendEscaped(block.Html, run.Text);
            blocks.push_back(std::move(block));
        }
    }
}

void ScalePiece(TTextPiece& piece, double factor) {
    piece.Left *= factor;
    piece.Top *= factor;
    piece.Right *= factor;
    piece.Bottom *= factor;
    piece.Baseline *= factor;
    piece.Size *= factor;
}

} // namespace

std::vector<TLayoutBlock> LayOutPage(std::vector<TTextPiece> texts,
                                     const std::vector<TPicturePiece>& pictures) {
    for (TTextPiece& piece : texts)
        piece.Text = Trimmed(piece.Text);
    // A piece placed by a degenerate matrix has no place on the page, nor an order among the others.
    std::erase_if(texts, [](const TTextPiece& piece) {
        return piece.Text.empty() || !std::isfinite(piece.Left) || !std::isfinite(piece.Top) ||
               !std::isfinite(piece.Right) || !std::isfinite(piece.Bottom) ||
               !std::isfinite(piece.Baseline) || !std::isfinite(piece.Size);
    });

    // A page taller than the units can hold (a huge page size, a large UserUnit) is laid out
    // smaller as a whole: clamped positions would put every line on one top.
    double extent = 0;
    for (const TTextPiece& piece : texts)
        extent = std::max({extent, std::fabs(piece.Left), std::fabs(piece.Right), std::fabs(piece.Top),
                           std::fabs(piece.Bottom)});
    std::vector<TPicturePiece> placed = pictures;
    std::erase_if(placed, [](const TPicturePiece& picture) {
        return !std::isfinite(picture.Left) || !std::isfinite(picture.Top) || !std::isfinite(picture.Right) ||
               !std::isfinite(picture.Bottom);
    });
    for (const TPicturePiece& picture : placed)
        extent = std::max({extent, std::fabs(picture.Right), std::fabs(picture.Bottom)});
    // Halved before it is scaled, so that the largest doubles do not overflow.
    double factor = extent / 2 * LayoutScale > MaxUnits / 2 ? MaxUnits / 2 / (extent / 2 * LayoutScale) : 1.0;
    if (factor < 1) {
        for (TTextPiece& piece : texts)
            ScalePiece(piece, factor);
        for (TPicturePiece& picture : placed) {
            picture.Left *= factor;
            picture.Top *= factor;
            picture.Right *= factor;
            picture.Bottom *= factor;
        }
    }

    std::vector<const TTextPiece*> horizontal;
    std::vector<const TTextPiece*> rotated;
    for (const TTextPiece& piece : texts)
        (piece.Rotated ? rotated : horizontal).push_back(&piece);

    std::vector<TLinePieces> regions;
    if (!horizontal.empty())
        OrderRegions(GroupLines(horizontal), 0, regions);
    std::vector<TBox> boxes;
    for (const TLinePieces& region : regions) {
        boxes.emplace_back();
        for (const TTextPiece* piece : region)
            boxes.back().Add(*piece);
    }
    // Rotated text reads as lines of its own after the page's other text.
    for (const TTextPiece* piece : rotated)
        regions.push_back({piece});

    std::vector<TLayoutBlock> blocks;
    for (size_t region = 0; region < regions.size(); ++region) {
        size_t first = blocks.size();
        LayOutRegion(regions[region], static_cast<int>(region), blocks);
        for (size_t k = first; k < blocks.size(); ++k)
            blocks[k].Rotated = region >= boxes.size();
    }

    for (const TPicturePiece& picture : placed) {
        TLayoutBlock block{ToLayoutUnits(picture.Top), ToLayoutUnits(picture.Left), 0, 0, {}, 0};
        block.Width = std::max(0, ToLayoutUnits(picture.Right) - block.Left);
        block.Height = std::max(0, ToLayoutUnits(picture.Bottom) - block.Top);
        block.Html = "<img src=\"" + picture.FileName + "\" width=\"" + std::to_string(block.Width) +
                     "\" height=\"" + std::to_string(block.Height) + "\">";
        // A picture belongs to the region it stands in, or the nearest one.
        double x = (picture.Left + picture.Right) / 2, y = (picture.Top + picture.Bottom) / 2;
        double nearest = std::numeric_limits<double>::max();
        for (size_t region = 0; region < boxes.size(); ++region) {
            double distance = boxes[region].Distance(x, y);
            if (distance < nearest) {
                nearest = distance;
                block.Region = static_cast<int>(region);
            }
        }
        blocks.push_back(std::move(block));
    }

    std::stable_sort(blocks.begin(), blocks.end(), [](const TLayoutBlock& a, const TLayoutBlock& b) {
        if (a.Region != b.Region)
            return a.Region < b.Region;
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    // Regions left without a block (a run of blanks) take no number.
    int region = -1, previous = -1;
    for (TLayoutBlock& block : blocks) {
        if (block.Region != previous) {
            previous = block.Region;
            ++region;
        }
        block.Region = region;
    }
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
    // A page of one region is written as it always was.
    bool regions = !blocks.empty() && blocks.back().Region != blocks.front().Region;
    int region = -1;
    for (const TLayoutBlock& block : blocks) {
        if (regions && block.Region != region) {
            region = block.Region;
            out += block.Rotated ? RotatedRegionMarker : RegionMarker;
            out += '\n';
        }
        out += "<div style=\"position:absolute;top:" + std::to_string(block.Top) +
               ";left:" + std::to_string(block.Left) + ";width:" + std::to_string(block.Width) +
               ";height:" + std::to_string(block.Height) + "\">";
        out += block.Html;
        out += "</div>\n";
    }
    out += "</div>\n";
}

} // namespace pdftohtml
