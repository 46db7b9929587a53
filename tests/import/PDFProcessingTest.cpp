// The page layout formatter: reading order, repeats, line joining and the gap rule, on small
// HTML pages written the way our pdftohtml writes them.
#include "import/PDFProcessing.h"

#include "platform/Lines.h"
#include "tests/support/FileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Div(int top, int left, int height, const std::string& content) {
    return "<div style=\"position:absolute;top:" + std::to_string(top) + ";left:" + std::to_string(left) +
           ";width:300;height:" + std::to_string(height) + "\">" + content + "</div>";
}

std::string Page(const std::vector<std::string>& body, const std::string& marker = "<!-- Page 1 -->",
                 const std::string& styleStart = "<style type=\"text/css\">") {
    std::string text = marker + "\n" + styleStart + "\n.ft0{font-size:12px;}\n</style>\n";
    for (const auto& line : body)
        text += line + "\n";
    return text;
}

const std::string Head = "<!DOCTYPE html>\n<html>\n<head>\n<title>x</title>\n</head>\n<body>\n";
const std::string Picture = R"(<img src="exam-1_1.jpg" width="120" height="80">)";

TStrings FormatHtml(const TTempFolder& folder, const std::string& html) {
    WriteFile(folder / "page.html", html);
    TComplexPDFRawTextFormatter formatter(folder / "page.html");
    TStrings lines;
    formatter.GetLines(lines);
    return lines;
}

struct TLayoutCase {
    const char* Name;
    std::string Html;
    TStrings Expected;
};

// The block before a gap is "above", bottom at 100 (top 90, height 10).
const std::string Above = Div(90, 10, 10, "above");

const TLayoutCase LayoutCases[] = {
    {"TopsDifferingByOneAreTwoLines", Page({Div(100, 10, 10, "a"), Div(101, 10, 10, "b")}), {"a", "b"}},
    {"GapOfTenGivesNoEmptyLine", Page({Above, Div(110, 10, 10, "b")}), {"above", "b"}},
    {"GapOfElevenGivesOneEmptyLine", Page({Above, Div(111, 10, 10, "b")}), {"above", "", "b"}},
    {"LargeGapStillOneEmptyLine", Page({Above, Div(400, 10, 10, "b")}), {"above", "", "b"}},
    {"OverlapGivesNoEmptyLine", Page({Above, Div(95, 10, 10, "b")}), {"above", "b"}},
    {"SameTopJoinsInLeftOrder",
     Page({Div(100, 50, 10, "first"), Div(100, 10, 10, "second")}),
     {"second first"}},
    // The gap is measured from the rightmost block of the line above, however tall the others.
    {"GapFromLastBlockOfLine",
     Page({Div(100, 10, 50, "tall"), Div(100, 200, 5, "short"), Div(120, 10, 10, "next")}),
     {"tall short", "", "next"}},
    {"ReadingOrderOverDrawingOrder",
     Page({Div(300, 10, 10, "third"), Div(100, 10, 10, "first"), Div(200, 10, 10, "second")}),
     {"first", "", "second", "", "third"}},
    {"ThreeRepeatsKeepFirstAndThird",
     Page({Div(100, 10, 10, "x"), Div(100, 10, 10, "x"), Div(100, 10, 10, "x")}),
     {"x x"}},
    {"TwoRepeatsKeepOne", Page({Div(100, 10, 10, "x"), Div(100, 10, 10, "x")}), {"x"}},
    {"RepeatsApartAreAllKept",
     Page({Div(100, 10, 10, "x"), Div(100, 10, 10, "y"), Div(100, 10, 10, "x")}),
     {"x y x"}},
    {"SameTextElsewhereIsNoRepeat", Page({Div(100, 10, 10, "x"), Div(100, 20, 10, "x")}), {"x x"}},
    {"EmptyBlockLeavesTrailingBlank", Page({Div(100, 10, 10, "a"), Div(100, 20, 10, "")}), {"a "}},
    {"EmptyFirstBlockIsReplaced", Page({Div(100, 10, 10, ""), Div(100, 20, 10, "b")}), {"b"}},
    {"BlankOnlyLineIsKept", Page({Div(100, 10, 10, "&nbsp;")}), {" "}},
    // No position, a style without width, and a top too large for 32 bits: all at 0, first.
    {"DivWithoutPositionComesFirst",
     Page({Div(100, 10, 10, "a"), R"(<div style="color:red">nopos</div>)",
           R"(<div style="position:absolute;top:50;left:5;height:5">nowidth</div>)",
           R"(<div style="position:absolute;top:99999999999;left:5;width:300;height:10">big</div>)"}),
     {"nopos nowidth big", "", "a"}},
    {"TwoDivsOnOneLineAreOneBlock", Page({Div(100, 10, 10, "a") + Div(100, 50, 10, "<b>b</b>")}), {"ab"}},
    {"PictureOnlyPage", Page({Div(10, 10, 80, Picture)}), {Picture}},
    {"InlineTagsAndEntities", Page({Div(100, 10, 10, "<i>A</i> &amp;lt; &quot;q&quot;")}), {"A &lt; \"q\""}},
    {"StyleStartInCapitalsGivesNoText",
     Page({Div(100, 10, 10, "lost")}, "<!-- Page 1 -->", "<STYLE type=\"text/css\">") +
         Page({Div(100, 10, 10, "kept")}, "<!-- Page 2 -->"),
     {"kept"}},
    // Were the capital marker missed, page 2 would be merged into page 1 and sorted before it.
    {"PageMarkerInCapitalsStartsAPage",
     Page({Div(500, 10, 10, "page one")}) + Page({Div(100, 10, 10, "page two")}, "<!-- PAGE 2 -->"),
     {"page one", "page two"}},
    {"HeadAndDivsBeforeFirstMarkerIgnored",
     Head + Div(1, 1, 1, "head") + "\n" + Page({Div(100, 10, 10, "a")}),
     {"a"}},
    {"WithoutPageMarkerNoLines",
     Head + "<style type=\"text/css\">\n</style>\n" + Div(100, 10, 10, "a") + "\n",
     {}},
    // The regions of a page (columns) are read one after the other, each by top and left; a
    // region's first line is never joined to the last one before it, even at the same top.
    {"RegionsReadOneAfterTheOther",
     Page({"<!-- Region -->", Div(40, 300, 10, "header"), "<!-- Region -->", Div(100, 10, 10, "left 1"),
           Div(120, 10, 10, "left 2"), "<!-- Region -->", Div(100, 400, 10, "right 1"),
           Div(120, 400, 10, "right 2"), "<!-- Region rotated -->", Div(120, 200, 300, "DRAFT")}),
     {"header", "", "left 1", "left 2", "right 1", "right 2", "DRAFT"}},
    {"LoneCrAndCrLfEndLines",
     "<!-- Page 1 -->\r<style type=\"text/css\">\r\n</style>\r" + Div(100, 10, 10, "a") + "\r\n",
     {"a"}},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const TLayoutCase& c, std::ostream* os) {
    *os << c.Name;
}

class LayoutTest : public testing::TestWithParam<TLayoutCase> {};

TEST_P(LayoutTest, GivesExpectedLines) {
    TTempFolder folder;
    EXPECT_EQ(FormatHtml(folder, GetParam().Html), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Formatter, LayoutTest, testing::ValuesIn(LayoutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FormatterPages, EmptyPagesAreNotCreated) {
    TTempFolder folder;
    WriteFile(folder / "p.html", "<!-- Page 1 -->\n<!-- Page 2 -->\n" +
                                     Page({Div(1, 1, 1, "a")}, "<!-- Page 3 -->") + "<!-- Page 4 -->\n");
    TComplexPDFRawTextFormatter formatter(folder / "p.html");
    EXPECT_EQ(formatter.Pages.size(), 1u);
}

// Lines of a page are not joined across pages, and a <br> inside a block becomes a line break
// of the written file.
TEST(FormatterSave, WritesCrLfLinesAndReplacesFile) {
    TTempFolder folder;
    WriteFile(folder / "in.html", Page({Div(100, 10, 10, "a<br>b"), Div(130, 10, 10, "c")}) +
                                      Page({Div(100, 10, 10, "d")}, "<!-- Page 2 -->"));
    WriteFile(folder / "out.txt", "old content that is longer than the new");
    TComplexPDFRawTextFormatter(folder / "in.html").SaveToFile(folder / "out.txt");
    EXPECT_EQ(ReadFile(folder / "out.txt"), "a\r\nb\r\n\r\nc\r\nd\r\n");
}

TEST(FormatterSave, NoLinesGiveAnEmptyFile) {
    TTempFolder folder;
    WriteFile(folder / "in.html", Head);
    TComplexPDFRawTextFormatter(folder / "in.html").SaveToFile(folder / "out.txt");
    ASSERT_TRUE(std::filesystem::exists(folder / "out.txt"));
    EXPECT_EQ(ReadFile(folder / "out.txt"), "");
}

TEST(FormatterSave, MissingHtmlRaisesFileError) {
    TTempFolder folder;
    EXPECT_THROW(TComplexPDFRawTextFormatter(folder / "missing.html"), EFileError);
}

// A page as our pdftohtml writes it: drawn out of reading order, with a running title, a
// page number, a two-column line and a picture.
TEST(FormatterFixture, ToolOutputGivesReadingOrder) {
    TComplexPDFRawTextFormatter formatter(ORVANE_FIXTURES "/import/two_pages.html");
    TStrings lines;
    formatter.GetLines(lines);
    EXPECT_EQ(lines, LoadLinesFromFile(ORVANE_FIXTURES "/import/two_pages_plain.txt"));
}

// Running headers and footers: the same text apart from its numbers, at the same height, apart
// from the body by a gap, on most pages.
TStrings FormatPages(const TTempFolder& folder, const std::vector<std::vector<std::string>>& pages,
                     const TPDFLayoutOptions& options) {
    std::string html;
    for (std::size_t p = 0; p < pages.size(); ++p)
        html += Page(pages[p], "<!-- Page " + std::to_string(p + 1) + " -->");
    WriteFile(folder / "pages.html", html);
    TComplexPDFRawTextFormatter formatter(folder / "pages.html", options);
    TStrings lines;
    formatter.GetLines(lines);
    return lines;
}

TEST(FormatterRunningLines, DropsHeadersAndFootersFoundByPosition) {
    std::vector<std::vector<std::string>> pages;
    for (int p = 1; p <= 3; ++p) {
        const std::string n = std::to_string(p);
        std::vector<std::string> page = {
            Div(40, 300, 12, "Chapter 1: Introduction " + std::to_string(p + 2)),
            Div(100, 10, 12, "QUESTION " + n),
            Div(115, 10, 12, "Which value is number " + n + "?"),
            Div(130, 10, 12, "A. the same line on every page"),
            Div(1128, 400, 12, "Page " + n + " of 3"),
            "<!-- Region rotated -->",
            Div(300, 200, 360, "DRAFT"),
        };
        if (p == 2) // a header off by a hair is the same header
            page[0] = Div(42, 320, 12, "Chapter 1: Introduction 10");
        page.insert(page.begin(), "<!-- Region -->");
        pages.push_back(page);
    }
    TTempFolder folder;
    TPDFLayoutOptions options;
    options.RemoveRunningLines = true;
    options.KeepPatterns = {R"(QUESTION \d{1,3})"};
    const TStrings expected = {"QUESTION 1", "Which value is number 1?", "A. the same line on every page",
                               "QUESTION 2", "Which value is number 2?", "A. the same line on every page",
                               "QUESTION 3", "Which value is number 3?", "A. the same line on every page"};
    EXPECT_EQ(FormatPages(folder, pages, options), expected);

    // Off, every line stays; so do lines that are on too few pages.
    const TStrings all = FormatPages(folder, pages, {});
    EXPECT_EQ(std::count(all.begin(), all.end(), "DRAFT"), 3);
    EXPECT_EQ(all[0], "Chapter 1: Introduction 3");
    EXPECT_EQ(all[6], "Page 1 of 3");
    pages[1].erase(pages[1].begin() + 1);
    pages[2].erase(pages[2].begin() + 1);
    pages[1].erase(pages[1].end() - 3);
    pages[2].erase(pages[2].end() - 3);
    pages[1].resize(pages[1].size() - 2);
    pages[2].resize(pages[2].size() - 2);
    TStrings lines = FormatPages(folder, pages, options);
    EXPECT_EQ(lines.front(), "Chapter 1: Introduction 3");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Page 1 of 3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DRAFT"), lines.end());
}

TEST(FormatterPages, ListsThePagesWithoutText) {
    TTempFolder folder;
    WriteFile(folder / "p.html",
              Page({Div(10, 10, 80, Picture)}, "<!-- Page 1 -->") +
                  Page({Div(10, 10, 80, "text")}, "<!-- Page 2 -->") +
                  Page({Div(10, 10, 10, " "), Div(30, 10, 80, Picture)}, "<!-- Page 3 -->") +
                  Page({}, "<!-- Page 4 -->"));
    TComplexPDFRawTextFormatter formatter(folder / "p.html");
    EXPECT_EQ(formatter.PagesWithoutText(), (std::vector<std::int32_t>{1, 3, 4}));
}

TEST(ReadPDFNumber, ReadsDecimalsAndGivesZeroOutOfRange) {
    const struct {
        const char* Text;
        std::int32_t Value;
    } cases[] = {{"", 0},           {"0", 0},
                 {"007", 7},        {"2147483647", 2147483647},
                 {"2147483648", 0}, {"99999999999999999999", 0},
                 {"12a", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadPDFNumber(c.Text), c.Value) << c.Text;
}

} // namespace
