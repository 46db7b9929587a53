/*
 * Checks pdftohtml's page layout and code-page conversion. Text pieces go with picture boxes into
 * LayOutPage; each piece is a box with a baseline, a font size and its text. LayOutPage returns
 * blocks in reading order, each with positions in output units (1.5 per point, as ToLayoutUnits
 * gives them), escaped HTML, a region and a rotation flag. AppendPageHtml then writes those blocks
 * as one page of absolutely positioned divs. The code-page tests convert code points, UTF-8 names
 * and positioned glyphs to Windows-1252 or to the page chosen with SetTextCodePage. That choice is
 * state shared across calls, and it is set back to 1252 afterwards.
 */
#include "PageLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pdftohtml;

namespace {

// A piece of 10 pt text on the baseline y, its box as MuPDF gives it for such a font.
TTextPiece Piece(double left, double right, double baseline, std::string text, double size = 10) {
    // The top lies 0.9 of the size above the baseline and the bottom 0.3 below it; for size 10 on
    // baseline 100 the box runs from 91 to 103. The values initialise left, top, right, bottom,
    // baseline, size and text in that order.
    return {left, baseline - 0.9 * size, right, baseline + 0.3 * size, baseline, size, std::move(text)};
}

} // namespace

// ASCII and Latin-1 keep their code, and characters that Windows-1252 places in 0x80–0x9F take
// that byte. Anything without a byte becomes '?', including DEL, the unassigned 0x81 and 0x8D, and
// code points beyond U+FFFF. Tab, newline, no-break and em space become a plain blank, while the
// soft hyphen 0xAD keeps its byte.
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
    // The code point is printed in hex on failure, so a failing case names its character.
    for (const TCase& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(UnicodeToWindows1252(c.Unicode)), c.Byte)
            << "U+" << std::hex << c.Unicode;
}

TEST(PdfToHtmlCodePage, DecodesUtf8FileNames) {
    // é (C3 A9) becomes 0xE9 and € (E2 82 AC) becomes 0x80, while ≥ (E2 89 A5) has no byte in the
    // code page and becomes '?'.
    EXPECT_EQ(Utf8ToWindows1252("caf\xC3\xA9 \xE2\x82\xAC \xE2\x89\xA5.pdf"), "caf\xE9 \x80 ?.pdf");
    // A byte that is no UTF-8 becomes one '?', and the text after it is still read.
    EXPECT_EQ(Utf8ToWindows1252("a\xE9z"), "a?z");
    // A sequence cut off at the end yields one '?' per leftover byte, so E2 82 gives two.
    EXPECT_EQ(Utf8ToWindows1252("end\xE2\x82"), "end??");
}

TEST(PdfToHtmlLayout, EscapesTheCharactersOfHtml) {
    std::string out;
    // &, <, > and " are escaped but the apostrophe is not; an existing entity is escaped again, so
    // &amp; becomes &amp;amp;.
    AppendEscaped(out, "a&b <c> \"d\" 'e' &amp;");
    EXPECT_EQ(out, "a&amp;b &lt;c&gt; &quot;d&quot; 'e' &amp;amp;");
}

TEST(PdfToHtmlLayout, PiecesOnOneBaselineShareTopAndHeight) {
    // Drawn right to left, with a larger font in the middle and a baseline off by a hair.
    std::vector<TTextPiece> pieces = {Piece(300, 360, 100, "Throughput"),
                                      Piece(72, 120, 100.4, "A. Latency", 12),
                                      Piece(200, 250, 99.8, "Middle")};
    // Baselines 100, 100.4 and 99.8 fall within one line, and the blocks come out by left edge
    // rather than drawing order.
    std::vector<TLayoutBlock> blocks = LayOutPage(pieces, {});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Html, "A. Latency");
    EXPECT_EQ(blocks[1].Html, "Middle");
    EXPECT_EQ(blocks[2].Html, "Throughput");
    for (const TLayoutBlock& block : blocks) {
        // Each block takes the box of the 12 pt piece, which reaches highest and lowest: 100.4 −
        // 10.8 to 100.4 + 3.6, so the top is ToLayoutUnits(89.6) = 134.
        EXPECT_EQ(block.Top, ToLayoutUnits(100.4 - 10.8)) << block.Html;
        EXPECT_EQ(block.Height, ToLayoutUnits(100.4 + 3.6) - block.Top) << block.Html;
    }
    // Left 72 pt and width 48 pt, times 1.5, give 108 and 72.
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
    // "Hel" ends at 150 in a 10 pt font, so SecondLeft sets the gap. A gap of 0.5 joins without a
    // blank, 3 and 9 join with one blank, 11 splits into two blocks, and −10 (an overlap) splits
    // as well.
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
    // The copy 0.5 aside is dropped as a repeat and the blanks around the text are trimmed. The
    // blank-only piece gives no block, and a baseline 4.1 below the first starts a new line.
    std::vector<TLayoutBlock> blocks = LayOutPage(pieces, {});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Html, "first");
    EXPECT_EQ(blocks[1].Html, "second");
    // The layout HTML-escapes the text of each block.
    EXPECT_EQ(blocks[2].Html, "a &amp; b");
    EXPECT_LT(blocks[0].Top, blocks[1].Top);
}

TEST(PdfToHtmlLayout, KeepsSuperscriptsAndSubscriptsOnTheirLine) {
    // Raised and lowered by a third of the line's size, in a smaller font, drawn before the line.
    std::vector<TLayoutBlock> blocks =
        LayOutPage({Piece(78, 81, 96.7, "2", 6), Piece(90, 94, 101.5, "i", 6), Piece(72, 78, 100, "x"),
                    Piece(81, 90, 100, "+y"), Piece(72, 120, 111, "next line")},
                   {});
    // "2" sits 3.3 above the baseline and "i" 1.5 below, yet both join the line. Sorted by left
    // they run x (72), 2 (78), +y (81), i (90), each touching the next, so no blanks appear.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Html, "x2+yi");
    EXPECT_EQ(blocks[1].Html, "next line");
}

TEST(PdfToHtmlLayout, KeepsLinesInBaselineOrderWhenALargeFontReachesHigher) {
    // A 40 pt word on the next baseline reaches far above the small line before it.
    std::vector<TLayoutBlock> blocks =
        LayOutPage({Piece(72, 300, 120, "BIG", 40), Piece(72, 120, 100, "small", 6)}, {});
    // BIG's box top is 120 − 36 = 84 pt, above small's 100 − 5.4 = 94.6 pt. Lines still follow
    // baseline order, and BIG's block top must lie below small's, so a block top is not simply the
    // scaled box top (126 against 142).
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Html, "small");
    EXPECT_EQ(blocks[1].Html, "BIG");
    EXPECT_GT(blocks[1].Top, blocks[0].Top);
}

TEST(PdfToHtmlLayout, PlacesPicturesAmongTheLines) {
    std::vector<TLayoutBlock> blocks = LayOutPage(
        {Piece(72, 200, 100, "before"), Piece(72, 200, 200, "after")}, {{72, 110, 168, 182, "x-1_1.jpg"}});
    // The picture box, read as left 72, top 110, right 168, bottom 182, lies between baselines 100
    // and 200, so it becomes the middle block.
    ASSERT_EQ(blocks.size(), 3u);
    // Tag sizes are output units, 96 × 1.5 = 144 and 72 × 1.5 = 108, and the top is 110 × 1.5 =
    // 165.
    EXPECT_EQ(blocks[1].Html, "<img src=\"x-1_1.jpg\" width=\"144\" height=\"108\">");
    EXPECT_EQ(blocks[1].Top, 165);
    EXPECT_EQ(blocks[1].Left, 108);
    EXPECT_EQ(blocks[1].Width, 144);
    EXPECT_EQ(blocks[1].Height, 108);
}

TEST(PdfToHtmlLayout, WritesThePageLines) {
    std::string html;
    // The block's Html is written as given, already escaped. The page's 612 × 792 pt become 918 ×
    // 1188 px, while block positions carry no unit.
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
    // Points are multiplied by 1.5 and rounded to the nearest unit: 10.2 gives 15.3 → 15 and 10.4
    // gives 15.6 → 16. A negative position clamps to 0.
    EXPECT_EQ(ToLayoutUnits(612), 918);
    EXPECT_EQ(ToLayoutUnits(10.2), 15);
    EXPECT_EQ(ToLayoutUnits(10.4), 16);
    EXPECT_EQ(ToLayoutUnits(-3), 0);
}

namespace {

// The text of each region of a page, its lines joined by " | ".
std::vector<std::string> RegionTexts(const std::vector<TLayoutBlock>& blocks) {
    std::vector<std::string> regions;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // A new entry starts at the first block and at each change of Region. Inside a region,
        // blocks on one top join with a blank and a new top adds " | ", so a region whose blocks
        // are not adjacent would appear twice.
        if (i == 0 || blocks[i].Region != blocks[i - 1].Region)
            regions.emplace_back();
        else
            regions.back() += blocks[i].Top == blocks[i - 1].Top ? " " : " | ";
        regions.back() += blocks[i].Html;
    }
    return regions;
}

// Lines of left- and right-column text on shared baselines, as two-column pages set them.
void AddColumns(std::vector<TTextPiece>& pieces, int lines, double firstBaseline) {
    for (int k = 0; k < lines; ++k) {
        double baseline = firstBaseline + 12 * k;
        // Right edges vary with k % 3 on the left and k % 2 on the right so the columns are
        // ragged; the baselines are 12 pt apart.
        pieces.push_back(Piece(54, 280 - 10 * (k % 3), baseline, "left " + std::to_string(k)));
        pieces.push_back(Piece(318, 550 - 10 * (k % 2), baseline, "right " + std::to_string(k)));
    }
}

} // namespace

TEST(PdfToHtmlLayout, ReadsTwoColumnsOneAfterTheOther) {
    std::vector<TTextPiece> pieces = {Piece(200, 420, 40, "Running header across the page")};
    AddColumns(pieces, 6, 80);
    pieces.push_back(Piece(280, 340, 760, "Page 1"));
    std::vector<TLayoutBlock> blocks = LayOutPage(pieces, {{60, 150, 200, 170, "x-1_1.jpg"}});
    EXPECT_EQ(
        RegionTexts(blocks),
        (std::vector<std::string>{"Running header across the page",
                                  "left 0 | left 1 | left 2 | left 3 | left 4 | left 5 | <img "
                                  "src=\"x-1_1.jpg\" width=\"210\" height=\"30\">",
                                  "right 0 | right 1 | right 2 | right 3 | right 4 | right 5", "Page 1"}));

    std::string html;
    AppendPageHtml(html, 1, 612, 792, blocks);
    // Each of the four regions is opened by exactly one marker line in the HTML.
    size_t markers = 0;
    for (size_t at = html.find("\n<!-- Region -->\n"); at != std::string::npos;
         at = html.find("\n<!-- Region -->\n", at + 1))
        ++markers;
    EXPECT_EQ(markers, 4u);
}

// Text side by side that is no pair of columns stays one region, read line by line, and its
// HTML is what it always was: no region lines.
TEST(PdfToHtmlLayout, KeepsTablesAndSideBySideChoicesInLines) {
    struct TCase {
        const char* Name;
        std::vector<TTextPiece> Pieces;
    } cases[] = {
        {"two choices on one line",
         {Piece(72, 400, 100, "Which value measures the delay of a link between two hosts?"),
          Piece(72, 130, 114, "A. Latency"), Piece(330, 400, 114, "B. Throughput"),
          Piece(72, 120, 128, "Answer: A")}},
        {"a table of short cells", {}},
        {"marks beside the choices", {}},
    };
    // Six rows sit on baselines 100 to 170, 14 pt apart, each with a short second cell at 330, and
    // the full-width line at 190 follows them.
    for (int row = 0; row < 6; ++row) {
        double baseline = 100 + 14 * row;
        cases[1].Pieces.push_back(Piece(72, 110, baseline, "Port"));
        cases[1].Pieces.push_back(Piece(330, 370, baseline, std::to_string(20 + row)));
        cases[2].Pieces.push_back(Piece(72, 250, baseline, "A. Plan the routing table"));
        cases[2].Pieces.push_back(Piece(330, 345, baseline, "(A)"));
    }
    cases[1].Pieces.push_back(Piece(72, 500, 190, "A line of text across the whole width of the page"));
    cases[2].Pieces.push_back(Piece(72, 500, 190, "A line of text across the whole width of the page"));
    for (const TCase& c : cases) {
        std::vector<TLayoutBlock> blocks = LayOutPage(c.Pieces, {});
        // With a single region the output carries no region marker at all.
        EXPECT_EQ(RegionTexts(blocks).size(), 1u) << c.Name;
        std::string html;
        AppendPageHtml(html, 1, 612, 792, blocks);
        EXPECT_EQ(html.find("Region"), std::string::npos) << c.Name;
    }
}

TEST(PdfToHtmlLayout, KeepsRotatedTextOutOfTheLinesItCrosses) {
    // The watermark's box spans 20 to 115 and so crosses the choice lines at 100 and 114.
    TTextPiece watermark = Piece(150, 400, 115, "DRAFT", 72);
    watermark.Top = 20;
    watermark.Baseline = watermark.Bottom = 115; // placed by its box: the bottom of the slant
    watermark.Rotated = true;
    std::vector<TLayoutBlock> blocks =
        LayOutPage({watermark, Piece(72, 120, 100, "A. Accra"), Piece(280, 360, 100, "B. Addis Abeba"),
                    Piece(72, 130, 114, "Answer: A")},
                   {});
    // The rotated piece gets a region of its own after the text, and the lines it crosses still
    // form one region.
    EXPECT_EQ(RegionTexts(blocks),
              (std::vector<std::string>{"A. Accra B. Addis Abeba | Answer: A", "DRAFT"}));
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_TRUE(blocks.back().Rotated);
    std::string html;
    AppendPageHtml(html, 1, 612, 792, blocks);
    // The rotated region has its own marker, and the block keeps the box top: 20 × 1.5 = 30.
    EXPECT_NE(html.find("\n<!-- Region rotated -->\n<div style=\"position:absolute;top:30;"),
              std::string::npos)
        << html;
}

TEST(PdfToHtmlLayout, JoinsWordsHyphenatedAtTheLineEnd) {
    struct TCase {
        const char* First;
        const char* Second;
        std::vector<std::string> Lines;
    } cases[] = {
        {"a link is rela-", "tively slow", {"a link is relatively", "slow"}},
        {"a link is rela-", "tively", {"a link is relatively"}},
        {"a soft hyphen: rela\xAD", "tively slow", {"a soft hyphen: relatively", "slow"}},
        {"a well-", "Known name", {"a well-", "Known name"}},
        {"pages 10-", "12 and more", {"pages 10-", "12 and more"}},
        {"a dash -", "and more", {"a dash -", "and more"}},
        {"a choice a-", "b) next", {"a choice a-", "b) next"}},
    };
    // A word broken by '-' or by the Windows-1252 soft hyphen 0xAD is joined on the first line,
    // and the rest of the second line stays below it; when nothing is left, the second line goes.
    // The break stays as drawn before a capital, between digits, after a lone dash, and for "a-"
    // before "b)".
    for (const TCase& c : cases) {
        std::vector<TLayoutBlock> blocks =
            LayOutPage({Piece(72, 300, 100, c.First), Piece(72, 300, 114, c.Second)}, {});
        std::vector<std::string> lines;
        for (const TLayoutBlock& block : blocks)
            lines.push_back(block.Html);
        EXPECT_EQ(lines, c.Lines) << c.First;
    }
}

TEST(PdfToHtmlCodePage, ComposesSpacingAccentsWithTheirLetters) {
    struct TCase {
        const char* Name;
        std::vector<TGlyph> Glyphs;
        std::string Text;
    } cases[] = {
        {"acute drawn before its letter",
         {{'M', 0, 9}, {0xB4, 10.5, 13.5}, {'e', 9, 15}, {'t', 15, 18}},
         "M\xE9t"},
        {"cedilla drawn after its letter",
         {{'a', 0, 6}, {'c', 6, 11}, {0xB8, 7, 10}, {'o', 11, 17}},
         "a\xE7o"},
        {"circumflex over a dotless i", {{0x2C6, 1, 4}, {0x131, 0, 5}}, "\xEE"},
        {"an accent beside a letter stays", {{'e', 0, 6}, {0xB4, 8, 11}}, "e\xB4"},
        {"a caron the code page lacks keeps its letter", {{0x2C7, 1, 5}, {'C', 0, 7}, {'a', 7, 12}}, "Ca"},
        {"a caron the code page has", {{0x2C7, 1, 5}, {'s', 0, 6}}, "\x9A"},
        {"a backquote is no accent before a blank", {{'`', 0, 3}, {' ', 3, 6}, {'x', 6, 11}}, "` x"},
    };
    // Glyphs are {code, left, right}, and a spacing accent whose span overlaps a letter combines
    // with it whatever the drawing order: acute 10.5–13.5 over e 9–15 gives é. An accent beside
    // its letter stays a character of its own. Č, which the code page lacks, keeps its letter and
    // loses the accent, while š exists as 0x9A.
    for (const TCase& c : cases)
        EXPECT_EQ(GlyphsToWindows1252(c.Glyphs), c.Text) << c.Name;
}

// In another text code page: letters composed over their accents are kept whole, characters
// the page lacks get a stand-in, blanks stay blanks.
TEST(PdfToHtmlCodePage, TextInThePageAskedFor) {
    const struct {
        int Page;
        std::vector<TGlyph> Glyphs;
        std::string Text;
    } cases[] = {
        {65001, {{0x2C7, 1, 5}, {'C', 0, 7}, {'a', 7, 12}}, "\xC4\x8C" "a"},
        {65001, {{0x2265, 0, 5}, {0x2003, 5, 8}, {0x41F, 8, 14}}, "\xE2\x89\xA5 \xD0\x9F"},
        {1250, {{0x2C7, 1, 5}, {'C', 0, 7}, {0x2010, 7, 12}}, "\xC8-"},
        {1251, {{0x41F, 0, 5}, {0x2265, 5, 9}, {0x65E5, 9, 20}}, "\xCF>=?"},
    };
    for (const auto& c : cases) {
        // 65001 writes UTF-8, where Č composes to C4 8C and ≥ stays as it is. 1250 writes Č as
        // 0xC8 and turns U+2010 into '-'. 1251 writes П as 0xCF, spells ≥ as ">=" and writes '?'
        // for the CJK character.
        SetTextCodePage(c.Page);
        EXPECT_EQ(GlyphsToText(c.Glyphs), c.Text) << c.Page;
    }
    // This sets the shared page back to 1252 so that tests run after this one find the default.
    SetTextCodePage(1252);
    EXPECT_EQ(GlyphsToText(cases[0].Glyphs), "Ca"); // the default keeps the classic text
    // П has no byte under 1252 and becomes '?'.
    EXPECT_EQ(Utf8ToText("\xD0\x9F.pdf"), "?.pdf");
    // The file name's decoder refuses what is no character: an overlong "/" and a surrogate.
    EXPECT_EQ(Utf8ToWindows1252("a\xC0\xAFz"), "a??z");
    // Each refused byte gives its own '?': two for the overlong pair and three for the surrogate.
    EXPECT_EQ(Utf8ToWindows1252("a\xED\xA0\x80z"), "a???z");
}

// A page two million points tall with a UserUnit of 1000: positions beyond what the output
// units hold must neither overflow nor put every line on one top.
TEST(PdfToHtmlLayout, ScalesAHugePageDownToFitTheUnits) {
    std::vector<TTextPiece> pieces;
    for (int k = 0; k < 5; ++k)
        pieces.push_back(Piece(72000, 400000, 1.9e9 + 14000.0 * k, "line " + std::to_string(k), 11000));
    std::vector<TLayoutBlock> blocks = LayOutPage(pieces, {{72000, 1.95e9, 300000, 1.99e9, "x-1_1.jpg"}});
    ASSERT_EQ(blocks.size(), 6u);
    for (size_t k = 0; k + 1 < 5; ++k) {
        EXPECT_LT(blocks[k].Top, blocks[k + 1].Top);
        // The sum is taken in long long so the check itself cannot overflow, and each block must
        // end within 1e9 units.
        EXPECT_LE(static_cast<long long>(blocks[k].Top) + blocks[k].Height, 1000000000LL);
    }
    EXPECT_EQ(blocks[0].Html, "line 0");
    // The picture's top at 1.95e9 pt lies below the last line, which is near 1.900056e9.
    EXPECT_LT(blocks[4].Top, blocks[5].Top); // the picture below the lines
}

// The quick test must know every accent that the composition knows.
TEST(PdfToHtmlCodePage, KnowsEverySpacingAccent) {
    // The list holds acute, grave, diaeresis, circumflex, tilde, cedilla, caron, ring, macron,
    // breve, dot, double acute and ogonek, each in its ASCII, Latin-1 or spacing-modifier form.
    for (int accent : std::initializer_list<int>{0xB4, 0x2CA, '`', 0x2CB, 0xA8, '^', 0x2C6, '~', 0x2DC, 0xB8,
                                                 0x2C7, 0x2DA, 0xAF, 0x2C9, 0x2D8, 0x2D9, 0x2DD, 0x2DB})
        EXPECT_TRUE(IsSpacingAccent(accent)) << std::hex << accent;
    // Letters, the combining acute U+0301, the right single quote and '-' are not spacing accents.
    for (int other : std::initializer_list<int>{'a', 'E', 0xE9, 0x301, 0x2019, '-'})
        EXPECT_FALSE(IsSpacingAccent(other)) << std::hex << other;
}
