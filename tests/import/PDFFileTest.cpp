// The pdftohtml wrapper: the tool's progress lines, and one run of a stand-in tool that shows
// how the file names reach it.
#include "import/PDFFile.h"

#include "import/PDFProcessing.h"
#include "import/PDFWorkFolder.h"
#include "model/Exam.h"
#include "model/MemoryExamTree.h"
#include "platform/MessageTarget.h"
#include "settings/FormatterSettings.h"
#include "tests/support/FileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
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

// Failures name the case rather than dump its bytes.
void PrintTo(const TProgressCase& c, std::ostream* os) {
    *os << c.Name;
}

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

// A relative name such as "-q.pdf" must not reach the tool as an option.
TEST(WrapperConvert, RelativeNamesReachTheToolAbsolute) {
    TTempFolder folder;
    TPDFToHTMLWrapper wrapper;
    wrapper.ToolPath = WriteFakeTool(folder, "printf x > \"$4\"\n");
    const auto current = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const bool converted = wrapper.Convert("-q.pdf", "-q.html");
    std::filesystem::current_path(current);
    EXPECT_TRUE(converted);
    EXPECT_EQ(ReadFile(folder / "args.txt"),
              "-noframes\n-c\n" + (folder / "-q.pdf").string() + "\n" + (folder / "-q.html").string() + "\n");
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

// Our own pdftohtml, as the import runs it: progress per page, and the formatter gets the
// text in reading order (the two columns of question 3 on one line).
TEST(WrapperConvert, OurToolOnTheTwoPageFixture) {
    TTempFolder folder;
    TPDFToHTMLWrapper wrapper;
    wrapper.ToolPath = ORVANE_BIN_DIR "/pdftohtml";
    TReports reports;
    wrapper.OnProgress = [&](TPDFToHTMLWrapper&, std::int32_t page, std::int32_t count) {
        reports.emplace_back(page, count);
    };
    ASSERT_TRUE(wrapper.Convert(ORVANE_FIXTURES "/pdf/two-pages.pdf", folder / "two-pages.html"));
    EXPECT_EQ(reports, (TReports{{1, 2}, {2, 2}}));

    TStrings lines;
    TComplexPDFRawTextFormatter(folder / "two-pages.html").GetLines(lines);
    auto position = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
    const auto q3 = position("QUESTION NO: 3");
    EXPECT_LT(position("QUESTION NO: 1"), position("QUESTION NO: 2"));
    EXPECT_LT(position("QUESTION NO: 2"), q3);
    EXPECT_LT(q3, position("QUESTION NO: 4"));
    EXPECT_NE(q3, lines.end());
    EXPECT_LT(q3, position("A. Latency B. Throughput"));
}

TEST(WrapperConvert, OurToolOnACopyProtectedPdfFails) {
    TTempFolder folder;
    TPDFToHTMLWrapper wrapper;
    wrapper.ToolPath = ORVANE_BIN_DIR "/pdftohtml";
    EXPECT_FALSE(wrapper.Convert(ORVANE_FIXTURES "/pdf/no-copy.pdf", folder / "no-copy.html"));
}

// The worker, with the work folder prepared as the controller prepares it.
class TPostRecorder : public IMessageTarget {
public:
    void Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) override {
        Posts.push_back({messageId, wParam, lParam});
    }
    std::vector<std::tuple<unsigned, std::intptr_t, std::intptr_t>> Posts;
};

class RunnerTest : public testing::Test {
protected:
    RunnerTest() { FSettings.QuestionNumberFormats = DefaultQuestionNumberFormats(); }

    // Prepares the work folder for pdf and runs the worker to its end; the result it posted.
    std::intptr_t Import(const std::filesystem::path& pdf, const std::filesystem::path& tool) {
        const TPDFWorkFiles files = PreparePDFWorkFiles(pdf, FTemp / "orvane_temp");
        FExam = std::make_unique<TExam>();
        FExam->Settings = &FSettings;
        FTree = std::make_unique<TMemoryExamTree>();
        TPostRecorder target;
        TPDFAsyncRunner runner(true, &target);
        runner.MessageId = WM_PDF_IMPORT_DONE;
        runner.Exam = FExam.get();
        runner.ExamTree = FTree.get();
        runner.PDFFileName = pdf;
        runner.HTMLFileName = files.HTMLFileName;
        runner.PlainTextFileName = files.PlainTextFileName;
        runner.PDFToHTMLPath = tool;
        runner.OnProgress = [&](TPDFToHTMLWrapper&, std::int32_t page, std::int32_t count) {
            FReports.emplace_back(page, count);
        };
        runner.Start();
        runner.WaitFor();
        LastError = runner.ErrorMessage;
        EXPECT_EQ(target.Posts.size(), 1u);
        if (target.Posts.empty())
            return -1;
        EXPECT_EQ(std::get<0>(target.Posts[0]), WM_PDF_IMPORT_DONE);
        EXPECT_EQ(std::get<2>(target.Posts[0]), 0);
        return std::get<1>(target.Posts[0]);
    }

    std::filesystem::path CopyFixture(const std::string& subfolder, const std::string& name) {
        std::filesystem::create_directories(FTemp / subfolder);
        const auto pdf = FTemp / subfolder / name;
        std::filesystem::copy_file(std::string(ORVANE_FIXTURES "/pdf/") + name, pdf);
        return pdf;
    }

    const std::filesystem::path OurTool = ORVANE_BIN_DIR "/pdftohtml";
    const std::filesystem::path NoTool = "/nonexistent/pdftohtml";
    TTempFolder FTemp;
    TFormatterSettings FSettings;
    std::unique_ptr<TExam> FExam;
    std::unique_ptr<TMemoryExamTree> FTree;
    TReports FReports;
    std::string LastError;
};

// A Refresh loads the kept text without running the tool; a PDF of the same name from
// another folder is converted again (here with no tool to convert it, so it fails).
TEST_F(RunnerTest, ConvertsOnceAndReloadsOnlyTheSameSource) {
    const auto pdf = CopyFixture("a", "two-pages.pdf");
    ASSERT_EQ(Import(pdf, OurTool), 1) << LastError;
    EXPECT_EQ(FExam->QuestionCount(), 4);
    EXPECT_EQ(FTree->Children(FExam->RootNode()).size(), 4u);
    EXPECT_EQ(FReports, (TReports{{1, 2}, {2, 2}}));

    FReports.clear();
    ASSERT_EQ(Import(pdf, NoTool), 1) << LastError;
    EXPECT_EQ(FExam->QuestionCount(), 4);
    EXPECT_TRUE(FReports.empty());

    const auto other = CopyFixture("b", "two-pages.pdf");
    EXPECT_EQ(Import(other, NoTool), 0);
    EXPECT_NE(LastError.find("Cannot run"), std::string::npos) << LastError;
}

TEST_F(RunnerTest, PdfThatForbidsCopyingFailsWithTheToolsMessage) {
    EXPECT_EQ(Import(CopyFixture("a", "no-copy.pdf"), OurTool), 0);
    EXPECT_NE(LastError.find("Copying of text from this document is not allowed"), std::string::npos)
        << LastError;
}

// A tool that writes a page layout file without a single page: no text, an empty exam.
TEST_F(RunnerTest, HtmlWithoutPagesGivesAnEmptyExam) {
    TTempFolder tools;
    const auto tool = tools / "head-only";
    std::ofstream(tool) << "#!/bin/sh\nprintf 'Pages: 0\\n<html><body></body></html>\\n' > \"$4\"\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const auto pdf = CopyFixture("a", "two-pages.pdf");
    ASSERT_EQ(Import(pdf, tool), 1) << LastError;
    EXPECT_EQ(FExam->QuestionCount(), 0);
    EXPECT_EQ(std::filesystem::file_size(FTemp / "orvane_temp" / "two-pages_plain.txt"), 0u);
}

TEST_F(RunnerTest, MissingTreeIsAFailureNotACrash) {
    TPostRecorder target;
    TPDFAsyncRunner runner(true, &target);
    runner.Start();
    runner.WaitFor();
    ASSERT_EQ(target.Posts.size(), 1u);
    EXPECT_EQ(std::get<1>(target.Posts[0]), 0);
}

} // namespace
