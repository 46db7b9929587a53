/*
 * Writes a TRichDocument as RTF text. DocumentToRtf runs the TRtfBuilder template twice: first
 * with TSizeCounter, which only adds up bytes, then with a std::string reserved to that size, so
 * both passes must emit the same bytes. Build writes the header and a one-font table, then
 * Paragraphs walks the document. A paragraph holding only a table becomes an RTF table whose cells
 * go through Paragraphs again. Other items become text runs, hex-coded JPEG pictures or, for
 * tables inside cells, plain text, with bytes escaped according to the document's code page.
 */
#include "platform/RtfWriter.h"

#include "platform/CodePage.h"
#include "platform/Lines.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>

namespace {

// 15 twips per pixel times 96 pixels gives 1440 twips, one inch.
constexpr int TwipsPerPixel = 15; // 96 pixels per inch
// The line width shared by columns without a best width: 9000 twips is 600 pixels.
constexpr int DefaultTableWidthTwips = 9000;

// Counts the bytes that would be appended. The builder runs once with it to learn the exact
// size: growing the string by doubling held up to three times the RTF at once (the old and
// the new buffer while copying), which set the peak memory of an RTF export.
class TSizeCounter {
public:
    TSizeCounter& operator+=(char) {
        ++FSize;
        return *this;
    }
    TSizeCounter& operator+=(std::string_view text) {
        FSize += text.size();
        return *this;
    }
    // reserve and size let the counter stand in for std::string in the builder; reserving does
    // nothing here.
    void reserve(std::size_t) {}
    std::size_t size() const { return FSize; }

private:
    std::size_t FSize = 0;
};

template <class TOut> class TRtfBuilder {
public:
    // size is only a capacity hint; given the counter's result, the string never reallocates while
    // building.
    explicit TRtfBuilder(const TRVStyle& style, std::size_t size = 0) : FStyle(style) { FOut.reserve(size); }

    // FOut is moved out at the end, so each builder object builds only once.
    TOut Build(const TRichDocument& document) {
        FCodePage = document.CodePage;
        FOut += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
        FOut += "{\\fonttbl{\\f0\\fswiss\\fcharset0 ";
        // The font name is written with inFontTable true: upper-half bytes stay \'hh in
        // Windows-1252 and line breaks are dropped.
        Text(FStyle.FontName, true);
        FOut += ";}}";
        FOut += "{\\colortbl;\\red0\\green0\\blue0;}";
        FOut += "\\viewkind4\\pard\\plain\n";
        Paragraphs(document, false);
        FOut += "}\n";
        return std::move(FOut);
    }

private:
    void Paragraphs(const TRichDocument& document, bool inCell) {
        const auto& paragraphs = document.Paragraphs();
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            const TParagraph& p = paragraphs[i];
            bool last = i + 1 == paragraphs.size();
            // Inside a cell, a table paragraph is not written as a table; it falls through to the
            // item loop, where NestedTableAsText writes its text.
            if (!inCell && IsTable(p)) {
                Table(*std::get<std::unique_ptr<TTable>>(p.Items.front()));
                continue;
            }
            FOut += "\\pard";
            if (inCell)
                FOut += "\\intbl";
            // Every paragraph style other than centered is written left-aligned.
            FOut += p.Style == ParaStyleCentered ? "\\qc" : "\\ql";
            FOut += ' ';
            for (const TItem& item : p.Items) {
                if (const auto* t = std::get_if<TTextItem>(&item))
                    Run(*t);
                else if (const auto* pic = std::get_if<TPicture>(&item))
                    Picture(*pic);
                else if (const auto* table = std::get_if<std::unique_ptr<TTable>>(&item))
                    NestedTableAsText(**table);
            }
            // Inside a cell the last paragraph is closed by \cell, not by \par.
            if (!(inCell && last))
                FOut += "\\par\n";
        }
    }

    // Only a paragraph with exactly one item, that item a table, counts; if text was later
    // appended to a table's paragraph, the table goes through NestedTableAsText instead.
    static bool IsTable(const TParagraph& p) {
        return p.Items.size() == 1 && std::holds_alternative<std::unique_ptr<TTable>>(p.Items.front());
    }

    void Run(const TTextItem& t) {
        FOut += '{';
        FOut += "\\f0\\fs";
        // RTF \fs takes half points: a 10-point font writes \fs20.
        FOut += std::to_string(FStyle.FontSizePt * 2);
        if (t.Style == TextStyleBold)
            FOut += "\\b";
        FOut += ' ';
        Text(t.Text, false);
        FOut += '}';
    }

    // Windows-1252 bytes: RTF's own characters escaped, the upper half as \'hh, line
    // breaks inside a text (the CR of the "Q1" numbering) as a line break.
    void Text(const std::string& s, bool inFontTable) {
        static const char Hex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            switch (c) {
            case '\\':
                FOut += "\\\\";
                break;
            case '{':
                FOut += "\\{";
                break;
            case '}':
                FOut += "\\}";
                break;
            case '\t':
                FOut += "\\tab ";
                break;
            case '\r':
                // CR LF counts as one break: the LF is skipped, so "a\r\nb" gives a single \line.
                if (i + 1 < s.size() && s[i + 1] == '\n')
                    ++i;
                [[fallthrough]];
            case '\n':
                if (!inFontTable)
                    FOut += "\\line ";
                break;
            default:
                // Other control bytes are dropped without output.
                if (c < 0x20) {
                    // Other control characters have no meaning in a text run.
                } else if (c < 0x80) {
                    FOut += static_cast<char>(c);
                } else if (FCodePage != CpWindows1252 && !inFontTable) {
                    i = Unicode(s, i);
                } else {
                    FOut += "\\'";
                    FOut += Hex[c >> 4];
                    FOut += Hex[c & 15];
                }
            }
        }
    }

    // A character of another page as \uN (UTF-16, signed), with its Windows-1252 byte as the
    // fallback for readers without Unicode. Returns the index of its last byte.
    std::size_t Unicode(const std::string& s, std::size_t i) {
        static const char Hex[] = "0123456789abcdef";
        char32_t c;
        std::size_t next = i;
        // A byte sequence that DecodeUtf8 rejects becomes U+FFFD and consumes one byte, so
        // decoding resumes at the next byte.
        if (FCodePage == CpUtf8) {
            if (!DecodeUtf8(s, next, c)) {
                c = 0xFFFD;
                next = i + 1;
            }
        } else {
            c = CodePageToCodePoint(FCodePage, static_cast<unsigned char>(s[i]));
            next = i + 1;
        }
        // Characters beyond U+FFFF become a surrogate pair: U+1F600 gives 0xD83D and 0xDE00.
        const std::u16string units = c < 0x10000 ? std::u16string(1, static_cast<char16_t>(c))
                                                 : std::u16string{static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                                                  static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        const auto fallback = static_cast<unsigned char>(CodePointToWin1252(c));
        for (char16_t unit : units) {
            FOut += "\\u";
            FOut += std::to_string(static_cast<std::int16_t>(unit));
            if (fallback < 0x80) {
                FOut += static_cast<char>(fallback == '\\' || fallback == '{' || fallback == '}' ? '?' : fallback);
            } else {
                FOut += "\\'";
                FOut += Hex[fallback >> 4];
                FOut += Hex[fallback & 15];
            }
        }
        return next - 1;
    }

    void Picture(const TPicture& pic) {
        // A picture with no data or a non-positive size is left out entirely.
        if (!pic.Data || pic.Width <= 0 || pic.Height <= 0)
            return;
        static const char Hex[] = "0123456789abcdef";
        // \picw and \pich are pixels, the goal sizes twips: a 200 by 100 picture is shown at 3000
        // by 1500 twips.
        FOut += "{\\pict\\jpegblip\\picw" + std::to_string(pic.Width) + "\\pich" +
                std::to_string(pic.Height) + "\\picwgoal" + std::to_string(pic.Width * TwipsPerPixel) +
                "\\pichgoal" + std::to_string(pic.Height * TwipsPerPixel) + "\n";
        const std::string& data = *pic.Data;
        for (std::size_t i = 0; i < data.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(data[i]);
            FOut += Hex[c >> 4];
            FOut += Hex[c & 15];
            // A line break after every 64 bytes (128 hex digits) keeps lines short; readers skip
            // it inside the hex data.
            if (i % 64 == 63)
                FOut += '\n';
        }
        FOut += "}";
    }

    void Table(const TTable& table) {
        int cols = table.ColCount();
        if (table.RowCount() == 0 || cols == 0)
            return;
        // Columns with a best width keep it; the others share what is left of the line.
        int fixed = 0, flexible = 0;
        for (int c = 0; c < cols; ++c) {
            // Only row 0 decides the flexible share; each row below then uses its own cells' best
            // widths.
            int w = table.Cell(0, c).BestWidth;
            if (w > 0)
                fixed += w * TwipsPerPixel;
            else
                ++flexible;
        }
        // At least one inch is shared: with 3 columns and one of 200 pixels (3000 twips), each of
        // the other two gets (9000-3000)/2 = 3000 twips; once fixed widths pass 7560 twips, the
        // 1440 floor applies.
        int rest = flexible ? std::max(DefaultTableWidthTwips - fixed, 1440) / flexible : 0;
        int gap = table.CellPadding * TwipsPerPixel;
        for (int r = 0; r < table.RowCount(); ++r) {
            FOut += "\\trowd\\trgaph" + std::to_string(gap) + "\\trleft0";
            int right = 0;
            for (int c = 0; c < cols; ++c) {
                int w = table.Cell(r, c).BestWidth;
                // \cellx gives each cell's right edge from the row's left, so the widths add up:
                // 3000, 6000, 9000.
                right += w > 0 ? w * TwipsPerPixel : rest;
                // Each cell writes all four borders before its \cellx; a BorderWidth of 0 leaves
                // cells without borders.
                if (table.BorderWidth > 0) {
                    std::string bw = std::to_string(table.BorderWidth * TwipsPerPixel);
                    for (const char* side : {"t", "l", "b", "r"})
                        FOut += std::string("\\clbrdr") + side + "\\brdrs\\brdrw" + bw;
                }
                FOut += "\\cellx" + std::to_string(right);
            }
            FOut += '\n';
            for (int c = 0; c < cols; ++c) {
                const TRichDocument& cell = table.Cell(r, c).Document;
                // An empty cell still needs a paragraph marked \intbl before its \cell.
                if (cell.IsEmpty())
                    FOut += "\\pard\\intbl ";
                else
                    Paragraphs(cell, true);
                FOut += "\\cell\n";
            }
            FOut += "\\row\n";
        }
        // \pard resets paragraph properties so the following paragraph is not taken as part of the
        // table.
        FOut += "\\pard\n";
    }

    // The program never puts a table inside a cell; should one appear, its text is kept.
    void NestedTableAsText(const TTable& table) {
        // Each cell becomes a normal run followed by a space, in row order; CR LF pairs inside the
        // cell text are written as \line.
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c) {
                std::string text = table.Cell(r, c).Document.PlainText();
                Run(TTextItem{text, TextStyleNormal});
                FOut += ' ';
            }
    }

    const TRVStyle& FStyle;
    TOut FOut;
    // Set in Build from the top document; the CodePage fields of cell documents are never read.
    int FCodePage = CpWindows1252; // the whole document's, also in its table cells
};

} // namespace

std::string DocumentToRtf(const TRichDocument& document, const TRVStyle& style) {
    // The counting pass must produce exactly what the string pass does, or the reserved size is
    // wrong.
    const std::size_t size = TRtfBuilder<TSizeCounter>(style).Build(document).size();
    return TRtfBuilder<std::string>(style, size).Build(document);
}

void SaveDocumentToRtf(const TRichDocument& document, const std::filesystem::path& file,
                       const TRVStyle& style) {
    SaveTextToFile(file, DocumentToRtf(document, style));
}
