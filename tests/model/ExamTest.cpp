/*
 * Tests of TExam: scanning source lines into a description and numbered questions, and choosing
 * the question-number format from the settings or the text. Other tests cover status and progress
 * reports, filling an exam tree, searching through it, and TExamAsyncRunner, which runs an import
 * or save on its own thread and posts one completion message. The fixture points the exam at its
 * own settings built by TestSettings. Each test scans first, because the tree, the search and the
 * saves read what the last scan produced.
 */
#include "model/Exam.h"

#include "ExamTestSupport.h"
#include "model/MemoryExamTree.h"
#include "platform/RegExpr.h"
#include "tests/platform/NonRegularFiles.h"
#include "tests/support/FileSupport.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

class ExamTest : public ::testing::Test {
protected:
    // The exam keeps only a pointer to Settings; Settings is declared before Exam, so it is built
    // first and destroyed last.
    ExamTest() : Settings(TestSettings()) { Exam.Settings = &Settings; }

    // Taking the list by value lets literals be passed, and keeps the caller's lines from the
    // edits the scan makes.
    void Scan(TStrings lines) { Exam.Scan(lines); }
    // Each question's lines joined with CRLF after every line, as the expected texts show.
    TStrings QuestionTexts() const {
        TStrings texts;
        for (int k = 0; k < Exam.QuestionCount(); ++k)
            texts.push_back(LinesText(Exam.Question(k).Lines()));
        return texts;
    }
    // The description's lines in the same joined form.
    std::string DescriptionText() const { return LinesText(Exam.Description()->Lines()); }

    TFormatterSettings Settings;
    TExam Exam;
};

// The number itself never stays in the text. Text before a mid-line number goes to the description
// and text after it starts the question. Only the question text appears here, not its choices or
// answer. Questions left empty, like "Question 1" directly followed by "Question 2", are dropped.
TEST_F(ExamTest, ScanCutsDescriptionAndQuestionsAtTheNumbers) {
    struct {
        const char* Name;
        TStrings Source;
        bool AutoSelect;
        std::string Description;
        TStrings Questions;
    } cases[] = {
        {"no question number: all description",
         {"Just an intro.", "", "More intro."},
         true,
         "Just an intro.\r\n\r\nMore intro.\r\n",
         {}},
        {"text before a mid-line number stays in the description",
         {"Intro text Question 1 What is X?", "A. one", "B. two", "Answer: A"},
         false,
         "Intro text\r\n",
         {"What is X?\r\n"}},
        {"two numbers on one line make no empty question",
         {"Question 1 Question 2 What is Y?", "Question 3", "", "Question 4 Last?"},
         false,
         "",
         {"What is Y?\r\n", "Last?\r\n"}},
        {"numbers on lines of their own",
         {"Intro.", "QUESTION NO: 7", "First?", "QUESTION NO: 3", "Second?"},
         true,
         "Intro.\r\n",
         {"First?\r\n", "Second?\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // With automatic selection the format is taken from the text, so "QUESTION NO: 7" is found
        // even though the selected format would not match it.
        Settings.AutoSelectQNFormat = c.AutoSelect;
        Settings.SelectedQuestionNumberFormatIndex = 1; // 'Question &x'
        Scan(c.Source);
        EXPECT_EQ(DescriptionText(), c.Description);
        EXPECT_EQ(QuestionTexts(), c.Questions);
    }
}

// The numbers written in the source are ignored: questions are numbered 1, 2, 3 in the order
// found, and the caption follows that number.
TEST_F(ExamTest, QuestionsAreNumberedInTheOrderFound) {
    Scan({"Question 12 a?", "Question 5 b?", "Question 99 c?"});
    ASSERT_EQ(Exam.QuestionCount(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Exam.Question(k).Number(), k + 1);
        EXPECT_EQ(Exam.Question(k).GetCaption(), "Question " + std::to_string(k + 1));
    }
}

// A second scan replaces both the description and the questions instead of adding to them.
TEST_F(ExamTest, SecondScanReplacesDescriptionAndQuestions) {
    Scan({"Old intro", "Question 1 a?", "Question 2 b?", "Question 3 c?"});
    ASSERT_EQ(Exam.QuestionCount(), 3);
    Scan({"New intro", "Question 1 only?"});
    EXPECT_EQ(DescriptionText(), "New intro\r\n");
    EXPECT_EQ(QuestionTexts(), TStrings{"only?\r\n"});
}

// With automatic selection off, the format at the selected index of Settings.QuestionNumberFormats
// is used, its mask converted to a pattern.
TEST_F(ExamTest, FixedFormatIsTakenByIndex) {
    Settings.AutoSelectQNFormat = false;
    Settings.SelectedQuestionNumberFormatIndex = 1;
    Scan({"Question 1", "What?"});
    EXPECT_EQ(Exam.QuestionNumberPattern(), "Question \\d{1,3}");
    EXPECT_EQ(Exam.QuestionCount(), 1);

    // A format without the mask is a regular expression as it stands.
    Settings.SelectedQuestionNumberFormatIndex = 5;
    Scan({"1. What?", "2. Why?"});
    EXPECT_EQ(Exam.QuestionNumberPattern(), "^\\d{1,3}\\.");
    EXPECT_EQ(Exam.QuestionCount(), 2);
}

// Automatic selection stays on from TestSettings here; when no format matches, the selected index
// 2 is used.
TEST_F(ExamTest, AutomaticChoiceFallsBackToTheSelectedFormat) {
    // Nothing in the text matches any format: the selected one is used.
    Settings.SelectedQuestionNumberFormatIndex = 2;
    Scan({"No numbers here."});
    EXPECT_EQ(Exam.QuestionNumberPattern(), "Question: \\d{1,3}");
}

// Each case leaves no usable format, and the scan must throw instead of scanning with it; the
// exception type is not fixed.
TEST_F(ExamTest, InvalidFormatFailsTheScan) {
    struct {
        const char* Name;
        int Index;
        TStrings Formats;
    } cases[] = {
        {"index past the list", 7, DefaultQuestionNumberFormats()},
        {"negative index", -1, DefaultQuestionNumberFormats()},
        {"empty list", 0, {}},
        {"invalid regular expression", 0, {"Question (\\d"}},
        {"empty format", 0, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings.AutoSelectQNFormat = false;
        Settings.SelectedQuestionNumberFormatIndex = c.Index;
        Settings.QuestionNumberFormats = c.Formats;
        EXPECT_ANY_THROW(Scan({"Question 1 What?"}));
    }
}

// Status is reported once per scan. Progress is reported per line as the line's index against the
// last index of the marked text. A single line has maximum 0, so nothing is reported.
TEST_F(ExamTest, ScanReportsStatusAndProgressPerLine) {
    std::vector<std::string> status;
    std::vector<std::pair<int, int>> progress;
    Exam.OnStatus = [&](TExam&, const std::string& text) { status.push_back(text); };
    Exam.OnProgress = [&](TExam&, int position, int maximum) { progress.emplace_back(position, maximum); };

    // One line, so the last index is 0.
    Scan({"One line only"});
    EXPECT_EQ(status, (std::vector<std::string>{"Scanning source text..."}));
    EXPECT_TRUE(progress.empty()); // maximum 0 is never reported

    // After marking: "Intro", "", marker, " a?", "b"; the marker line reports nothing.
    Scan({"Intro", "Question 1 a?", "b"});
    ASSERT_FALSE(progress.empty());
    for (const auto& [position, maximum] : progress)
        EXPECT_EQ(maximum, 4);
    EXPECT_EQ(progress.back().first, 4);
    EXPECT_EQ(progress.size(), 4u); // every line but the marker line
}

// FillTree adds its root after nodes already in the tree. The root, captioned "Exam", has no data
// and ends up expanded and selected. Each question becomes a collapsed child whose data points at
// the question, and the description is bound to the root.
TEST_F(ExamTest, FillTreeAddsRootWithOneChildPerQuestion) {
    TMemoryExamTree tree;
    tree.AddNode(nullptr, "earlier", nullptr);
    std::vector<std::string> status;
    Exam.OnStatus = [&](TExam&, const std::string& text) { status.push_back(text); };
    Scan({"Intro", "Question 1 a?", "Question 2 b?"});
    Exam.FillTree(tree);

    ASSERT_EQ(tree.Children().size(), 2u);
    // Index 1 because the "earlier" node keeps index 0.
    IExamTree::TNode root = tree.Children()[1];
    EXPECT_EQ(Exam.RootNode(), root);
    EXPECT_EQ(tree.Caption(root), "Exam");
    EXPECT_EQ(tree.Data(root), nullptr);
    EXPECT_TRUE(tree.Expanded(root));
    EXPECT_EQ(tree.Selected(), root);
    EXPECT_EQ(Exam.Description()->Node(), root);
    const auto children = tree.Children(root);
    ASSERT_EQ(children.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(tree.Caption(children[k]), "Question " + std::to_string(k + 1));
        EXPECT_EQ(tree.Data(children[k]), &Exam.Question(k));
        EXPECT_FALSE(tree.Expanded(children[k]));
    }
    EXPECT_EQ(status.back(), "Creating exam tree...");

    // Without questions the root stands alone.
    TMemoryExamTree empty;
    Scan({"Only a description."});
    Exam.FillTree(empty);
    EXPECT_TRUE(empty.Children(Exam.RootNode()).empty());
    EXPECT_EQ(empty.Selected(), Exam.RootNode());
}

// FindNext searches from the element after the selected one, downwards with soDown and upwards
// without it. Upwards from the first question it reaches the description. With nothing selected it
// finds nothing. The options soMatchCase and soWholeWord narrow the match.
TEST_F(ExamTest, FindNextWalksFromTheSelectedElement) {
    Scan({"Intro alpha", "Question 1 beta", "Question 2 alpha gamma", "Question 3 beta delta"});
    TMemoryExamTree tree;
    Exam.FillTree(tree);
    const auto questions = tree.Children(Exam.RootNode());
    // Sentinels for the selected and expected columns beside real question indices.
    enum { None = -2, Desc = -1 };
    struct {
        int Selected; // -1 root, question index, -2 nothing selected
        const char* Text;
        int Options;
        int Expected; // question index, Desc or None
    } cases[] = {
        {-1, "beta", soDown, 0},   // from the root the first question comes first
        {-1, "alpha", soDown, 1},  // the description is not searched downwards
        {-1, "alpha", 0, None},    // nothing above the root
        {0, "alpha", 0, Desc},     // up from the first question: the description
        {0, "beta", 0, None},      // ... and only it
        {2, "alpha", 0, 1},        //
        {2, "Intro", 0, None},     // up from a later question the description is not reached
        {1, "beta", soDown, 2},    //
        {2, "beta", soDown, None}, // nothing after the last
        {-1, "ALPHA", soDown | soMatchCase, None},
        {-1, "ALPHA", soDown, 1},
        {-1, "alph", soDown | soWholeWord, None},
        {-2, "beta", soDown, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " from " + std::to_string(c.Selected) + " options " +
                     std::to_string(c.Options));
        // -2 selects nothing, -1 the root, any other value that question's node.
        tree.Select(c.Selected == -2 ? nullptr : c.Selected == -1 ? Exam.RootNode() : questions[c.Selected]);
        // The description is compared as its TTextArea base, the type FindNext returns.
        const TTextArea* expected = c.Expected == None   ? nullptr
                                    : c.Expected == Desc ? static_cast<TTextArea*>(Exam.Description())
                                                         : &Exam.Question(c.Expected);
        EXPECT_EQ(Exam.FindNext(c.Text, c.Options, tree), expected);
    }
}

// Runs operations on a worker thread, reading files in a temporary folder and filling its own
// tree. Each run posts to a target that records messages.
class ExamRunnerTest : public ExamTest {
protected:
    TTempFolder Folder;
    TMemoryExamTree Tree;
    TRecordingTarget Target;

    // Runs one operation as the desktop controller does: suspended, fields, start, message.
    TPosted Run(std::uint8_t operation, const std::filesystem::path& source,
                const std::filesystem::path& target) {
        // The runner is created suspended, so all its fields can be set before Start lets the
        // thread run.
        TExamAsyncRunner runner(true, &Target);
        runner.MessageId = WM_EXAM_TASK_DONE;
        runner.Exam = &Exam;
        runner.ExamTree = &Tree;
        runner.Operation = operation;
        runner.SourceFileName = source;
        runner.TargetFileName = target;
        runner.Start();
        // The message is awaited before the thread is joined. Exactly one message must have been
        // posted by then.
        TPosted posted = Target.WaitFirst();
        runner.WaitFor();
        EXPECT_EQ(Target.Count(), 1u);
        return posted;
    }
};

// The source mixes CRLF, CR and LF endings, and each one ends a line, giving two questions;
// success posts 1 as the first parameter.
TEST_F(ExamRunnerTest, ImportScansFileAndFillsTreeBeforeTheMessage) {
    const auto source = Folder / "exam.txt";
    std::ofstream(source, std::ios::binary) << "Intro\r\nQuestion 1 a?\rQuestion 2 b?\n";
    EXPECT_EQ(Run(TExamAsyncRunner::OpImport, source, {}), (TPosted{WM_EXAM_TASK_DONE, 1, 0}));
    EXPECT_EQ(Exam.QuestionCount(), 2);
    EXPECT_EQ(Tree.Children(Exam.RootNode()).size(), 2u);
}

// The exam is scanned directly, and the runner only saves it.
TEST_F(ExamRunnerTest, SaveWritesTheTarget) {
    TStrings lines{"Question 1 a?"};
    Exam.Scan(lines);
    EXPECT_EQ(Run(TExamAsyncRunner::OpSaveToTxt, {}, Folder / "x.txt"), (TPosted{WM_EXAM_TASK_DONE, 1, 0}));
    EXPECT_TRUE(std::filesystem::exists(Folder / "x.txt"));
}

// Failures post 0 as the first parameter and leave an ErrorMessage that names the cause: the
// missing file, the target in a folder that does not exist, or the unknown operation 7.
TEST_F(ExamRunnerTest, FailuresEndWithResultZeroAndTheirCause) {
    TStrings lines{"Question 1 a?"};
    Exam.Scan(lines);
    struct {
        std::uint8_t Operation;
        std::filesystem::path Source, Target;
        const char* Cause;
    } cases[] = {
        {TExamAsyncRunner::OpImport, Folder / "missing.txt", {}, "missing.txt"},
        {TExamAsyncRunner::OpSaveToTxt, {}, Folder / "no" / "x.txt", "x.txt"},
        {TExamAsyncRunner::OpSaveToRtf, {}, Folder / "no" / "x.rtf", "x.rtf"},
        {7, {}, Folder / "x.txt", "operation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cause);
        // A fresh target per case, so WaitFirst sees this case's message and not an earlier one.
        TRecordingTarget target;
        TExamAsyncRunner runner(true, &target);
        runner.MessageId = WM_EXAM_TASK_DONE;
        runner.Exam = &Exam;
        runner.ExamTree = &Tree;
        runner.Operation = c.Operation;
        runner.SourceFileName = c.Source;
        runner.TargetFileName = c.Target;
        runner.Start();
        EXPECT_EQ(target.WaitFirst(), (TPosted{WM_EXAM_TASK_DONE, 0, 0}));
        runner.WaitFor();
        EXPECT_NE(runner.ErrorMessage.find(c.Cause), std::string::npos) << runner.ErrorMessage;
    }
    // Neither the failed saves nor the unknown operation left a file behind.
    EXPECT_FALSE(std::filesystem::exists(Folder / "x.txt"));
}

// A FIFO or a device named as the dump: refused at once, not waited on or read without end.
TEST_F(ExamRunnerTest, ImportRefusesWhatIsNotARegularFile) {
    // One special file of each kind in the temporary folder. Released() turning true is what the
    // check treats as the import having waited on the FIFO.
    for (const TNonRegularFile& special : MakeNonRegularFiles(Folder.Path(), "dump")) {
        SCOPED_TRACE(special.Kind);
        TFifoWatch watch(special.Path);
        TRecordingTarget target;
        TExamAsyncRunner runner(true, &target);
        runner.MessageId = WM_EXAM_TASK_DONE;
        runner.Exam = &Exam;
        runner.ExamTree = &Tree;
        runner.Operation = TExamAsyncRunner::OpImport;
        runner.SourceFileName = special.Path;
        runner.Start();
        EXPECT_EQ(target.WaitFirst(), (TPosted{WM_EXAM_TASK_DONE, 0, 0}));
        runner.WaitFor();
        EXPECT_NE(runner.ErrorMessage.find("not a regular file"), std::string::npos) << runner.ErrorMessage;
        EXPECT_FALSE(watch.Released()) << "the import waited on the FIFO";
    }
}

} // namespace
