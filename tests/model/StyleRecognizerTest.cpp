// The style recognition on small dumps of our own, one per style that real question files use:
// each is imported with a fresh install's settings and its text export compared byte for byte
// with the expected file beside it (tests/support/Golden.h).
#include "model/Exam.h"
#include "settings/FormatterSettings.h"
#include "platform/RtfWriter.h"
#include "tests/model/ExamTestSupport.h"
#include "tests/support/FileSupport.h"
#include "tests/support/Golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path Styles = fs::path(ORVANE_FIXTURES) / "styles";

TFormatterSettings FreshInstall() {
    TFormatterSettings settings;
    settings.QuestionNumberFormats = DefaultQuestionNumberFormats();
    settings.PageNumberRegexMask = DefaultPageNumberRegexMask;
    return settings;
}

struct TImport {
    std::string Text; // the text export
    std::string Style;
    int Questions = 0;
    int Incomplete = 0;
};

TImport Import(const fs::path& source, const TFormatterSettings& settings, const fs::path& target) {
    TExam exam;
    exam.Settings = &settings;
    exam.LoadFromFile(source);
    EXPECT_TRUE(exam.SaveToTxt(target)) << exam.LastError();
    TImport result{ReadFile(target), exam.RecognisedStyle(), exam.QuestionCount(), 0};
    for (int k = 0; k < exam.QuestionCount(); ++k)
        result.Incomplete += !exam.Question(k).IsComplete();
    return result;
}

class StyleRecognizerTest : public ::testing::Test {
protected:
    TTempFolder Folder;
};

TEST_F(StyleRecognizerTest, EachStyleGivesTheExpectedExport) {
    struct {
        const char* Name;
        const char* Style;
        int Questions;
        int Incomplete;
    } cases[] = {
        // "Question 1 :", "a)" choices, "Réponse : b" and "Bonne réponse : a, b" (UTF-8 source).
        {"french-parentheses", "Question n : / a) / R\xE9ponse:", 3, 0},
        // "1)" numbers, "(A)" choices, the answers in a key at the end.
        {"answer-key", "n) / (A) / answer key", 3, 0},
        // "###### 1." headings, "- A:" choices, <details> and "#### Answer: A"; the code line
        // "s.toUpperCase();" stays in the question.
        {"markdown-headings-code", "###### n. / - A: / Answer:", 2, 0},
        // A running title with page numbers (also in the middle of a sentence), a watermark,
        // choices on one line, five answer letters, prose after the letter.
        {"pdf-copy-page-debris", "QUESTION NO: n / A. / Answer:", 5, 0},
        // "A. Smith" in the question text, statements "I." and "II.", "answer:" inside a
        // question, "Ans:" and "ANSWER - B".
        {"prose-not-choices", "Qn. / A. / Ans:", 3, 0},
        // "1." on every item, task lists with ticked boxes; one question without a tick and one
        // with a single choice.
        {"task-lists", "n. / - [ ] / [x]", 4, 2},
        // "- A." choices and the answer written "A. B." after them, with prose, or alone.
        {"bulleted-letter-answers", "n. / - A. / A.", 4, 1},
        // "## ... question 7 discussion" headings, "**A:**" choices, "**Answer: ACD**".
        {"discussion-headings", "## Exam Cloud topic n question n discussion / A: / Answer:", 2, 0},
        // "Question #1", "A)" choices, a key of "**1. Answer: B** - reason" lines.
        {"key-with-reasons", "Question #n / A) / answer key", 3, 0},
        // "#### Q1." headings, a "1 :" line inside the question, "Correct Answer:".
        {"numbers-colon-q-headings", "Qn. / A. / Correct Answer:", 2, 0},
        // A question the dump holds three times keeps its lines; the title that interrupts
        // other lines goes, even between two choices, and so do the "Page 1" footers.
        {"repeated-question", "QUESTION n / A. / Answer:", 5, 0},
        // "Question 1 of 3", a starred right choice "*B.", "Correct option: B", and a key
        // line that holds the entries with a label: "Key: 1-A, 2-B, 3-B".
        {"counted-starred-option", "Question n of n / A. / Correct option: + answer key", 3, 0},
        // A key of entries in a row, set apart by blanks: "Answers: 1-a  2-b  3-a".
        {"key-in-a-row", "n. / a) / answer key", 3, 0},
        // Choices on the question's own line, "(a) ls (b) cd" going on below; "Plan A. Then"
        // in a question stays text.
        {"choices-in-the-question-line", "n. / A. / Answer:", 3, 0},
        // Unnumbered "###" question headings after a table of contents, task lists, and the
        // "Back to Top" links after each question, which go.
        {"headings-back-to-top", "### heading / - [ ] / [x]", 3, 0},
        // Choices numbered "1)" and answered by number ("Answer: 1, 3"); numbered steps with
        // an answer in words stay the question's text.
        {"numbered-choices", "Question n / 1) / Answer:", 3, 1},
        // No numbers at all (Moodle's Aiken files): each question is the paragraph above its
        // "A." choice; a line after an answer is that question's explanation.
        {"unnumbered-aiken", "unnumbered / A. / ANSWER:", 3, 0},
        // "Câu 1:" and "Đáp án: A" (Windows-1258).
        {"vietnamese-labels", "C\xE2u n: / A. / \xD0\xE1p \xE1n:", 2, 0},
        // Chinese punctuation: "1、" numbers, "A、" choices, two choices a line after "A．" set
        // apart by ideographic spaces, "答案：A、C", an explanation after "解析：".
        {"chinese-punctuation", "n\xE3\x80\x81 / A\xE3\x80\x81 / \xE7\xAD\x94\xE6\xA1\x88:", 3, 0},
        // "第1题：" numbers, "（A）" choices, "答案：A。".
        // Choices lettered in the dump's own alphabet, answered in it: "а)" and "А." with
        // "Ответ: б" and "Правильный ответ: А, В" (Windows-1251); circled numbers "①", also on
        // one line, with "정답: ②"; katakana "ア．" with "正解：イ" after "問1".
        {"cyrillic-letters", "\xC2\xEE\xEF\xF0\xEE\xF1 n. / \xE0) / \xCE\xF2\xE2\xE5\xF2:", 3, 0},
        {"circled-numbers", "n. / \xE2\x91\xA0 / \xEC\xA0\x95\xEB\x8B\xB5:", 2, 0},
        {"katakana-letters", "\xE5\x95\x8F" "n / \xE3\x82\xA2\xEF\xBC\x8E / \xE6\xAD\xA3\xE8\xA7\xA3:", 2, 0},
        {"chinese-ordinal", "\xE7\xAC\xAC" "n\xE9\xA2\x98\xEF\xBC\x9A / \xEF\xBC\x88" "A\xEF\xBC\x89 / "
                            "\xE7\xAD\x94\xE6\xA1\x88:", 2, 0},
    };
    const TFormatterSettings settings = FreshInstall();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path source = Styles / (std::string(c.Name) + ".txt");
        const fs::path expected = Styles / (std::string(c.Name) + ".expected.txt");
        const TImport result = Import(source, settings, Folder / "out.txt");
        ExpectGolden(result.Text, expected);
        EXPECT_EQ(result.Style, c.Style);
        EXPECT_EQ(result.Questions, c.Questions);
        EXPECT_EQ(result.Incomplete, c.Incomplete);
    }
}

// A dump written the classic way reads the same with the recognition on and off, byte for
// byte in both exports.
TEST_F(StyleRecognizerTest, AClassicDumpReadsTheSameWithAndWithoutRecognition) {
    TFormatterSettings on = FreshInstall(), off = FreshInstall();
    off.AutoDetectStyle = false;
    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "smart line breaks" : "no smart line breaks");
        on.SmartLineBreakRemove = off.SmartLineBreakRemove = smart;
        const TImport classic = Import(Styles / "classic.txt", off, Folder / "off.txt");
        const TImport recognised = Import(Styles / "classic.txt", on, Folder / "on.txt");
        EXPECT_EQ(recognised.Text, classic.Text);
        EXPECT_EQ(classic.Style, "");
        EXPECT_EQ(recognised.Style, "Question n / A. / Answer:");
        EXPECT_EQ(recognised.Questions, 4);

        TExam a, b;
        a.Settings = &on;
        b.Settings = &off;
        a.LoadFromFile(Styles / "classic.txt");
        b.LoadFromFile(Styles / "classic.txt");
        ASSERT_TRUE(a.SaveToRtf(TRVStyle(), Folder / "on.rtf")) << a.LastError();
        ASSERT_TRUE(b.SaveToRtf(TRVStyle(), Folder / "off.rtf")) << b.LastError();
        EXPECT_EQ(ReadFile(Folder / "on.rtf"), ReadFile(Folder / "off.rtf"));
        for (int k = 0; k < a.QuestionCount(); ++k)
            EXPECT_EQ(a.Question(k).SourceText(), b.Question(k).SourceText());
    }
}

// How an answer names its choices: as the export letters them, in the choices' own alphabet only,
// and by number only where the numbers can name a set of choices.
TEST_F(StyleRecognizerTest, AnswersNameTheChoicesAsTheExportLettersThem) {
    struct {
        const char* Name;
        const char* Dump; // UTF-8
        const char* Answer; // the export's answer line, in the exam's code page
    } cases[] = {
        {"lower-case letters joined by a word", "Pregunta 1\nElija.\nA. x\nB. y\nC. z\nRespuesta: a y c\n",
         "Answer: A, C"},
        {"upper-case letters stay as written", "Question 1\nPick.\nA. x\nB. y\nC. z\nAnswer: A or B\n",
         "Answer: A or B"},
        {"a Cyrillic look-alike after Latin choices is no third letter",
         "\xD0\x92\xD0\xBE\xD0\xBF\xD1\x80\xD0\xBE\xD1\x81 1. \xD0\x9A\xD0\xB0\xD0\xBA?\nA. ARP\nB. DNS\nC. DHCP\n"
         "\xD0\x9E\xD1\x82\xD0\xB2\xD0\xB5\xD1\x82: \xD0\x92\n",
         "Answer: \xC2"},
        {"katakana after a wide comma and a space",
         "\xE5\x95\x8F" "1 \xE3\x81\xA9\xE3\x82\x8C\xEF\xBC\x9F\n\xE3\x82\xA2\xEF\xBC\x8E\xE4\xB8\x80\n"
         "\xE3\x82\xA4\xEF\xBC\x8E\xE4\xBA\x8C\n\xE3\x82\xA6\xEF\xBC\x8E\xE4\xB8\x89\n"
         "\xE6\xAD\xA3\xE8\xA7\xA3\xEF\xBC\x9A\xE3\x82\xA2\xE3\x80\x81 \xE3\x82\xA6\n",
         "Answer: A, C"},
        {"a numbered list in the explanation",
         "Question 1\nWhich port is HTTP?\n1) 22\n2) 80\nAnswer: 2\nExplanation:\n1) 22 is SSH\n2) 443 is HTTPS\n"
         "3) 80 is HTTP\n",
         "Answer: B"},
        {"numbers out of order are an order, not choices",
         "Question 1\nPut the steps in order:\n1) boot up\n2) log in\n3) shut down\nAnswer: 2, 1, 3\n",
         "Answer: 2, 1, 3"},
    };
    const TFormatterSettings settings = FreshInstall();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Folder / "in.txt", c.Dump);
        const TImport result = Import(Folder / "in.txt", settings, Folder / "out.txt");
        EXPECT_NE(result.Text.find(std::string(c.Answer) + "\r\n"), std::string::npos) << result.Text;
    }
}

// The user's own choice of format holds: with AutoSelectQNFormat off, only the selected format
// starts questions, and the recognition still reads the choices and answers.
TEST_F(StyleRecognizerTest, ASelectedFormatIsTheOnlyQuestionStart) {
    TFormatterSettings settings = FreshInstall();
    settings.QuestionNumberFormats = {"Item &x"};
    settings.AutoSelectQNFormat = false;
    std::ofstream(Folder / "items.txt", std::ios::binary)
        << "Item 1 First?\r\n1. not a question\r\na) one\r\nb) two\r\nAns: b\r\n";
    const TImport result = Import(Folder / "items.txt", settings, Folder / "out.txt");
    EXPECT_EQ(result.Questions, 1);
    EXPECT_EQ(result.Incomplete, 0);
    EXPECT_EQ(result.Text, "\r\nQ1\rFirst?\r\n1. not a question\r\n\r\nA. one\r\nB. two\r\n\r\nAnswer: B\r\n\r\n\r\n\r\n");
}

} // namespace
