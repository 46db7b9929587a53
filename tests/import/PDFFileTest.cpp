// The pdftohtml wrapper: the tool's progress lines, and one run of a stand-in tool that shows
// how the file names reach it.
#include "import/PDFFile.h"

#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using TReports = std::vector<std::pair<std::int32_t, std::int32_t>>;

struct TProgressCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::int32_t PageCount;
    TReports Reports; // (current page, page count) in order
};

const TProgressCase ProgressCases[] = {
    {"CountThenPages", {"Pages: 3", "Page-1", "Page-2", "Page-3"}, 3, {{1, 3}, {2, 3}, {3, 3}}},
    {"CaseDoesNotMatter", {"PAGES: 2", "page-1", "PAGE-2"}, 2, {{1, 2}, {2, 2}}},
    {"PageLinesBeforeCountIgnored", {"Page-1", "Pages: 2", "Page-2"}, 2, {{2, 2}}},
    {"SecondCountLineIgnored", {"Pages: 2", "Pages: 9", "Page-1"}, 2, {{1, 2}}},
    {"EmptyCountGivesNoProgress", {"Pages: ", "Page-1", "Page-2"}, 0, {}},
    {"CountTooLargeGivesNoProgress", {"Pages: 4294967296", "Page-1"}, 0, {}},
    // "Pages: x" is no count line at all; the page lines after it wait for one.
    {"NonNumberCountIsNoCountLine", {"Pages: x", "Page-1", "Pages: 4", "Page-2"}, 4, {{2, 4}}},
    {"WholeLineOnly", {"Pages: 2", " Page-1", "Page-1 ", "Page-1 of 2", "xPage-2", "Page-2"}, 2, {{2, 2}}},
    {"EmptyPageNumberIsPageZero", {"Pages: 2", "Page-"}, 2, {{0, 2}}},
    {"OtherLinesIgnored", {"Syntax Warning: bad font", "Pages: 1", "", "Page-1"}, 1, {{1, 1}}},
};

class ProgressTest : public testing::TestWithParam<TProgressCase> {};

TEST_P(ProgressTest, ReportsPagesAgainstTheCount) {
    TPDFToHTMLWrapper wrapper;
    TReports reports;
    wrapper.OnProgress = [&](TPDFToHTMLWrapper& sender, std::int32_t page, std::int32_t count) {
        EXPECT_EQ(&sender, &wrapper);
        reports.emplace_back(page, count);
    };
    for (const auto& line : GetParam().Lines)
        wrapper.HandleOutputLine(line);
    EXPECT_EQ(wrapper.PageCount, GetParam().PageCount);
    EXPECT_EQ(reports, GetParam().Reports);
}

INSTANTIATE_TEST_SUITE_P(Wrapper, ProgressTest, testing::ValuesIn(ProgressCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Wrapper, WithoutHandlerNothingIsReported) {
    TPDFToHTMLWrapper wrapper;
    wrapper.HandleOutputLine("Pages: 2");
    wrapper.HandleOutputLine("Page-1");
    EXPECT_EQ(wrapper.CurrentPage, 1);
}

TEST(Wrapper, ToolIsTakenFromTheProgramFolder) {
    TPDFToHTMLWrapper wrapper;
    EXPECT_EQ(wrapper.ToolPath.filename(), "pdftohtml");
    EXPECT_TRUE(wrapper.ToolPath.is_absolute());
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stand-in for pdftohtml: prints its progress with lone CRs as the real tool may, writes
// its arguments one per line beside itself and, unless told otherwise, the HTML file.
std::filesystem::path WriteFakeTool(const TTempFolder& folder, const std::string& body) {
    const auto tool = folder / "fake pdftohtml";
    std::ofstream(tool)
        << "#!/bin/sh\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
        << body;
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    return tool;
}

TEST(WrapperConvert, PassesNamesWithQuotesAndBlanksAsTheyAre) {
    TTempFolder folder;
    const auto tool = WriteFakeTool(folder, "printf 'Pages: 2\\rPage-1\\rPage-2\\r\\n'\n"
                                            "printf '<html>' > \"$4\"\n"
                                            "exit 3\n");
    const auto pdf = folder / "it's a \"quoted\" name; $(id).pdf";
    const auto html = folder / "out put.html";
    TPDFToHTMLWrapper wrapper;
    wrapper.ToolPath = tool;
    TReports reports;
    wrapper.OnProgress = [&](TPDFToHTMLWrapper&, std::int32_t page, std::int32_t count) {
        reports.emplace_back(page, count);
    };

    // The exit code 3 does not matter: the HTML file is there.
    EXPECT_TRUE(wrapper.Convert(pdf, html));
    EXPECT_EQ(ReadFile(folder / "args.txt"), "-noframes\n-c\n" + pdf.string() + "\n" + html.string() + "\n");
    EXPECT_EQ(ReadFile(html), "<html>");
    EXPECT_EQ(reports, (TReports{{1, 2}, {2, 2}}));
}

TEST(WrapperConvert, FailsWithoutHtmlFile) {
    TTempFolder folder;
    const auto html = folder / "out.html";
    // A file from an earlier run must not pass for the tool's output.
    std::ofstream(html) << "stale";
    TPDFToHTMLWrapper wrapper;
    wrapper.ToolPath =
        WriteFakeTool(folder, "echo 'Permission Error: Copying of text from this document is not "
                              "allowed.'\nexit 0\n");
    EXPECT_FALSE(wrapper.Convert(folder / "in.pdf", html));
    EXPECT_FALSE(std::filesystem::exists(html));
}

TEST(WrapperConvert, FailsWhenToolCannotStart) {
    TTempFolder folder;
    TPDFToHTMLWrapper wrapper;
    wrapper.ToolPath = folder / "no such tool";
    EXPECT_FALSE(wrapper.Convert(folder / "in.pdf", folder / "out.html"));
}

} // namespace
