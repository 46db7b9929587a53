// Dumps in other scripts: the exam's code page follows the text, the questions are found, and
// nothing the page holds is lost on the way to the exports.
#include "model/Exam.h"

#include "ExamTestSupport.h"
#include "model/PlatformExport.h"
#include "platform/CodePage.h"
#include "platform/RichDocument.h"
#include "platform/RtfWriter.h"
#include "tests/platform/RunProgram.h"
#include "tests/support/FileSupport.h"

#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path Fixtures = fs::path(ORVANE_FIXTURES) / "codepages";
const std::string ByteOrderMark = "\xEF\xBB\xBF";

// Each fixture is an exam written as the text export writes it (numbering "1.", no
// description), in UTF-8: two questions of four choices, an answer and an explanation.
struct TScript {
    const char* Name;
    int Page; // the page the text gets
};

const TScript Scripts[] = {
    {"ukrainian", 1251}, {"greek", 1253},   {"polish", 1250}, {"turkish", 1254}, {"hebrew", 1255},
    {"japanese", 65001}, {"chinese", 65001}, {"emoji", 65001}, {"mixed", 65001},
};

TFormatterSettings ExportSettings(bool recognising, int codePage = 0) {
    TFormatterSettings settings = TestSettings();
    settings.AutoDetectStyle = recognising;
    settings.ExportDescription = false;
    settings.ExportNumberingFormat = 1;
    settings.CodePage = codePage;
    return settings;
}

// Scans the text given as if it were a dump file.
void Scan(TExam& exam, const std::string& text) {
    TTempFolder folder;
    std::ofstream(folder / "dump.txt", std::ios::binary) << text;
    exam.LoadFromFile(folder / "dump.txt");
}

// The text export, read back in the exam's page, as UTF-8; a UTF-8 file must begin with the mark.
std::string ExportReadBack(TExam& exam) {
    TTempFolder folder;
    EXPECT_TRUE(exam.SaveToTxt(folder / "out.txt")) << exam.LastError();
    std::string bytes = ReadFile(folder / "out.txt");
    if (exam.CodePage() == CpUtf8) {
        EXPECT_EQ(bytes.rfind(ByteOrderMark, 0), 0u);
        bytes.erase(0, ByteOrderMark.size());
    }
    return ToUtf8(bytes, exam.CodePage());
}

class ScriptScanTest : public testing::TestWithParam<std::tuple<TScript, bool>> {};

TEST_P(ScriptScanTest, QuestionsAreFoundAndTheExportReadsBackAsTheSource) {
    const auto [script, recognising] = GetParam();
    const std::string source = ReadFile(Fixtures / (std::string(script.Name) + ".txt"));
    ASSERT_FALSE(source.empty());
    const TFormatterSettings settings = ExportSettings(recognising);
    TExam exam;
    exam.Settings = &settings;
    Scan(exam, source);

    EXPECT_EQ(exam.CodePage(), script.Page);
    EXPECT_EQ(exam.UnfitCharacters(), 0u);
    ASSERT_EQ(exam.QuestionCount(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(exam.Question(k).IsComplete()) << k;
        EXPECT_EQ(exam.Question(k).ChoiceCount(), 4) << k;
    }
    EXPECT_EQ(ExportReadBack(exam), source);

    // The learning-platform formats read the same text, as UTF-8.
    const TExportExam platform = ReadExportExam(exam, "test");
    ASSERT_EQ(platform.Questions.size(), 2u);
    const std::string firstLine = source.substr(3, source.find("\r\n") - 3); // after "1. "
    EXPECT_EQ(platform.Questions[0].Text.Plain("\n"), firstLine);

    // The RTF carries every character that is not ASCII as \uN.
    TRichDocument document;
    ASSERT_TRUE(exam.BuildDocument(document));
    EXPECT_EQ(document.CodePage, script.Page);
    const std::string rtf = DocumentToRtf(document, TRVStyle());
    const std::u16string units = ToUtf16(source, CpUtf8);
    for (char16_t unit : units) {
        if (unit >= 0x80 && unit != 0xFEFF) {
            EXPECT_NE(rtf.find("\\u" + std::to_string(static_cast<std::int16_t>(unit))), std::string::npos)
                << script.Name << ": U+" << std::hex << static_cast<unsigned>(unit);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptScanTest, testing::Combine(testing::ValuesIn(Scripts), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_recognised" : "_classic");
                         });

// Question words and answer labels in the dump's own script, in any letter case, are recognised
// like "Question 1" and "Answer: B".
TEST(NativeLabels, QuestionsAndAnswersInTheirOwnScript) {
    const struct {
        const char* Name;
        int Page;
        const char* First;  // the first question's start, then its answer line
        const char* Answer;
        const char* Second; // the same for the second question
        const char* SecondAnswer;
    } cases[] = {
        {"russian", 1251, "Вопрос 1", "Ответ: A", "ВОПРОС 2", "Правильный ответ: B"},
        {"ukrainian", 1251, "Питання 1", "Відповідь: A", "Питання 2", "ВІДПОВІДЬ - B"},
        {"greek", 1253, "Ερώτηση 1", "Απάντηση: A", "ΕΡΩΤΗΣΗ 2", "Σωστή απάντηση: B"},
        {"hebrew", 1255, "שאלה 1", "תשובה: A", "שאלה 2", "התשובה הנכונה: B"},
        {"chinese", 65001, "问题 1：", "答案：A", "问题 2：", "正确答案：B"},
        {"japanese", 65001, "問題1", "正解：A", "問題2", "解答: B"},
        {"korean", 65001, "문제 1.", "정답: A", "문제 2.", "정답: B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = std::string(c.First) + " 1 + 1 =\n\nA. 2\nB. 3\nC. 4\n\n" + c.Answer + "\n\n" +
                                 c.Second + " 2 + 1 =\n\nA. 2\nB. 3\nC. 4\n\n" + c.SecondAnswer + "\n";
        const TFormatterSettings settings = ExportSettings(true);
        TExam exam;
        exam.Settings = &settings;
        Scan(exam, text);
        EXPECT_EQ(exam.CodePage(), c.Page);
        EXPECT_FALSE(exam.RecognisedStyle().empty());
        ASSERT_EQ(exam.QuestionCount(), 2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(exam.Question(k).IsComplete()) << k;
            EXPECT_EQ(exam.Question(k).ChoiceCount(), 3) << k;
        }
    }
}

// A page fixed in the settings: what it lacks gets a stand-in, '?' only where none fits, and
// those are counted.
TEST(FixedCodePage, StandInsAndTheirCount) {
    const struct {
        const char* Name;
        int Page;
        std::string Expected; // a piece of the export, in the page
        bool Unfit;
    } cases[] = {
        {"polish", 1252, "Zaz\xF3lc gesla jazn \x97 kt\xF3re slowo zawiera litere \x84l\x94?", false},
        {"mixed", 1252, "Is x <= y when x = -1 and y = 0?", true},
        {"mixed", 1251, "Translate: Grosse -> \xF0\xEE\xE7\xEC\xB3\xF0 -> ", true},
        {"ukrainian", 65001, "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2", false},
        {"japanese", 1252, "1. ?????????", true},
    };
    for (const auto& c : cases) {
        const TFormatterSettings settings = ExportSettings(true, c.Page);
        TExam exam;
        exam.Settings = &settings;
        Scan(exam, ReadFile(Fixtures / (std::string(c.Name) + ".txt")));
        EXPECT_EQ(exam.CodePage(), c.Page) << c.Name;
        EXPECT_EQ(exam.UnfitCharacters() > 0, c.Unfit) << c.Name << " " << c.Page;
        EXPECT_EQ(exam.QuestionCount(), 2) << c.Name << " " << c.Page;
        TTempFolder folder;
        ASSERT_TRUE(exam.SaveToTxt(folder / "out.txt"));
        const std::string bytes = ReadFile(folder / "out.txt");
        EXPECT_NE(bytes.find(c.Expected), std::string::npos) << c.Name << " " << c.Page << "\n" << bytes;
    }
}

// A source that is not UTF-8 is Windows-1252, as ever, unless a single-byte page is named: then
// its bytes are that page's; in UTF-8 it is converted.
TEST(FixedCodePage, SourceThatIsNotUtf8) {
    const std::string dump = "1. Caf\xE9 \xCA\xE8\xBF\xE2?\r\n\r\nA. one\r\nB. two\r\n\r\nAnswer: A\r\n";
    const struct {
        int Setting;
        int Page;
        std::string Question; // in the page
    } cases[] = {
        {0, 1252, "Caf\xE9 \xCA\xE8\xBF\xE2?"},
        {1251, 1251, "Caf\xE9 \xCA\xE8\xBF\xE2?"},
        {65001, 65001, "Caf\xC3\xA9 \xC3\x8A\xC3\xA8\xC2\xBF\xC3\xA2?"},
    };
    for (const auto& c : cases) {
        const TFormatterSettings settings = ExportSettings(false, c.Setting);
        TExam exam;
        exam.Settings = &settings;
        Scan(exam, dump);
        EXPECT_EQ(exam.CodePage(), c.Page);
        ASSERT_EQ(exam.QuestionCount(), 1) << c.Setting;
        EXPECT_EQ(exam.Question(0).Lines().at(0), c.Question) << c.Setting;
    }
}

} // namespace
