#include "PageLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pdftohtml;

namespace {

// A piece of 10 pt text on the baseline y, its box as MuPDF gives it for such a font.
TTextPiece Piece(double left, double right, double baseline, std::string text, double size = 10) {
    return {left, baseline - 0.9 * size, right, baseline + 0.3 * size, baseline, size, std::move(text)};
}

} // namespace

TEST(PdfToHtmlCodePage, MapsUnicodeToWindows1252) {
    struct TCase {
        int Unicode;
        unsigned char Byte;
    } cases[] = {
        {'A', 'A'},     {'~', '~'},     {0xE9, 0xE9},   {0xFF, 0xFF},   {0x20AC, 0x80}, {0x201A, 0x82},
        {0x0152, 0x8C}, {0x2018, 0x91}, {0x2013, 0x96}, {0x2122, 0x99}, {0x0178, 0x9F}, {0x00AD, 0xAD},
        {0x2265, '?'},  {0xFFFD, '?'},  {0x0081, '?'},  {0x008D, '?'},  {0x7F, '?'},    {0x1F600, '?'},
        {0x00A0, ' '},  {'\t', ' '},    {0x2003, ' '},  {'\n', ' '},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(UnicodeToWindows1252(c.Unicode)), c.Byte)
            << "U+" << std::hex << c.Unicode;
}

TEST(PdfToHtmlCodePage, DecodesUtf8FileNames) {
    EXPECT_EQ(Utf8ToWindows1252("caf\xC3\xA9 \xE2\x82\xAC \xE2\x89\xA5.pdf"), "caf\xE9 \x80 ?.pdf");
    // A byte that is no UTF-8 becomes one '?', and the text after it is still read.
    EXPECT_EQ(Utf8ToWindows1252("a\xE9z"), "a?z");
    EXPECT_EQ(Utf8ToWindows1252("end\xE2\x82"), "end??");
}

TEST(PdfToHtmlLayout, EscapesTheCharactersOfHtml) {
    std::string out;
    AppendEscaped(out, "a&b <c> \"d\" 'e' &amp;");
    EXPECT_EQ(out, "a&amp;b &lt;c&gt; &quot;d&quot; 'e' &amp;amp;");
}

TEST(PdfToHtmlLayout, PiecesOnOneBaselineShareTopAndHeight) {
    // Drawn right to left, with a larger font in the middle and a baseline off by a hair.
    std::vector<TTextPiece> pieces = {Piece(300, 360, 100, "Throughput"),
                                      Piece(72, 120, 100.4, "A. Latency", 12),
                                      Piece(200, 250, 99.8, "Middle")};
    std::vector<TLayoutBlock> blocks = LayOutPage(pieces, {});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Html, "A. Latency");
    EXPECT_EQ(blocks[1].Html, "Middle");
    EXPECT_EQ(blocks[2].Html, "Throughput");
    for (const TLayoutBlock& block : blocks) {
        EXPECT_EQ(block.Top, ToLayoutUnits(100.4 - 10.8)) << block.Html;
        EXPECT_EQ(block.Height, ToLayoutUnits(100.4 + 3.6) - block.Top) << block.Html;
    }
    EXPECT_EQ(blocks[0].Left, 108);
    EXPECT_EQ(blocks[0].Width, 72);
}

TEST(PdfToHtmlLayout, JoinsPiecesByTheGapBetweenThem) {
    struct TCase {
        const char* Name;
        double SecondLeft;
        std::vector<std::string> Blocks;
    } cases[] = {
        {"a word drawn in two parts", 150.5, {"Hello"}},
        {"two words", 153, {"Hel lo"}},
        {"a wide word gap", 159, {"Hel lo"}},
        {"a table column", 161, {"Hel", "lo"}},
        {"overlapping text", 140, {"Hel", "lo"}},
    };
    for (const TCase& c : cases) {
        std::vector<TLayoutBlock> blocks =
            LayOutPage({Piece(c.SecondLeft, c.SecondLeft + 20, 100, "lo"), Piece(100, 150, 100, "Hel")}, {});
        std::vector<std::string> texts;
        for (const TLayoutBlock& block : blocks)
            texts.push_back(block.Html);
        EXPECT_EQ(texts, c.Blocks) << c.Name;
    }
}

TEST(PdfToHtmlLayout, SeparatesLinesAndDropsRepeatsAndBlanks) {
    std::vector<TTextPiece> pieces = {
        Piece(72, 120, 100, "  first  "),
        Piece(72.5, 120.5, 100, "  first  "), // drawn again a hair aside for a bold look
        Piece(72, 120, 104.1, "second"),      // just beyond the baseline tolerance
        Piece(72, 120, 120, "   "),
        Piece(72, 120, 130, "a & b"),
    };
    std::vector<TLayoutBlock> blocks = LayOutPage(pieces, {});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Html, "first");
    EXPECT_EQ(blocks[1].Html, "second");
    EXPECT_EQ(blocks[2].Html, "a &amp; b");
    EXPECT_LT(blocks[0].Top, blocks[1].Top);
}

TEST(PdfToHtmlLayout, KeepsSuperscriptsAndSubscriptsOnTheirLine) {
    // Raised and lowered by a third of the line's size, in a smaller font, drawn before the line.
    std::vector<TLayoutBlock> blocks =
        LayOutPage({Piece(78, 81, 96.7, "2", 6), Piece(90, 94, 101.5, "i", 6), Piece(72, 78, 100, "x"),
                    Piece(81, 90, 100, "+y"), Piece(72, 120, 111, "next line")},
                   {});
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Html, "x2+yi");
    EXPECT_EQ(blocks[1].Html, "next line");
}

TEST(PdfToHtmlLayout, KeepsLinesInBaselineOrderWhenALargeFontReachesHigher) {
    // A 40 pt word on the next baseline reaches far above the small line before it.
    std::vector<TLayoutBlock> blocks =
        LayOutPage({Piece(72, 300, 120, "BIG", 40), Piece(72, 120, 100, "small", 6)}, {});
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Html, "small");
    EXPECT_EQ(blocks[1].Html, "BIG");
    EXPECT_GT(blocks[1].Top, blocks[0].Top);
}

TEST(PdfToHtmlLayout, PlacesPicturesAmongTheLines) {
    std::vector<TLayoutBlock> blocks = LayOutPage(
        {Piece(72, 200, 100, "before"), Piece(72, 200, 200, "after")}, {{72, 110, 168, 182, "x-1_1.jpg"}});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].Html, "<img src=\"x-1_1.jpg\" width=\"144\" height=\"108\">");
    EXPECT_EQ(blocks[1].Top, 165);
    EXPECT_EQ(blocks[1].Left, 108);
    EXPECT_EQ(blocks[1].Width, 144);
    EXPECT_EQ(blocks[1].Height, 108);
}

TEST(PdfToHtmlLayout, WritesThePageLines) {
    std::string html;
    AppendPageHtml(html, 3, 612, 792, {{10, 20, 30, 40, "a &amp; b"}});
    EXPECT_EQ(html, "<!-- Page 3 -->\n"
                    "<style type=\"text/css\">\n"
                    ".page3{position:relative;width:918px;height:1188px;white-space:nowrap}\n"
                    "</style>\n"
                    "<div class=\"page3\">\n"
                    "<div style=\"position:absolute;top:10;left:20;width:30;height:40\">a &amp; b</div>\n"
                    "</div>\n");
}

TEST(PdfToHtmlLayout, RoundsToOutputUnits) {
    EXPECT_EQ(ToLayoutUnits(612), 918);
    EXPECT_EQ(ToLayoutUnits(10.2), 15);
    EXPECT_EQ(ToLayoutUnits(10.4), 16);
    EXPECT_EQ(ToLayoutUnits(-3), 0);
}
