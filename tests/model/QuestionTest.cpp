/*
 * Checks how a TQuestion splits a block of source lines into text, choices, answer and
 * explanation, and how it numbers, renders and searches these parts. Make builds each question
 * from the fixture's Settings and RegExpr, and later calls see changes to Settings made after
 * Make, as the incomplete-question test relies on. AppendText writes plain lines and advances an
 * export counter. Render fills a TRichDocument either as a view, with choices in a table, or as an
 * export, with numbered paragraphs. Outline flattens a document so both renderings can be compared
 * as strings.
 */
#include "model/Question.h"

#include "WorkFolder.h"
#include "platform/RegExpr.h"
#include "platform/RichDocument.h"
#include "settings/FormatterSettings.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

class QuestionTest : public ::testing::Test {
protected:
    QuestionTest() {
        RegExpr.SetModifierI(true);
        Settings.SmartLineBreakRemove = false;
    }
    // The number is set after creation; tests pass one to check captions and prefixes built from
    // it.
    std::unique_ptr<TQuestion> Make(TStrings source, int number = 1) {
        auto question = TQuestion::Create(source, Settings, RegExpr, 80);
        question->SetNumber(number);
        return question;
    }
    // Collects each choice's lines in order, the shape the cases compare against.
    static std::vector<TStrings> ChoiceLines(const TQuestion& question) {
        std::vector<TStrings> lines;
        for (int i = 0; i < question.ChoiceCount(); ++i)
            lines.push_back(question.Choice(i).Lines());
        return lines;
    }

    TRegExpr RegExpr;
    TFormatterSettings Settings;
};

// A complete question: text, two choices with the second spanning two lines, an answer, and a
// one-line explanation.
const TStrings SixLines = {"What is X?", "A. one", "B. two", "continued", "Answer: B", "Because."};

// In these cases a question is complete only when it has text, at least two choices and an
// accepted answer line.
TEST_F(QuestionTest, BlockSplitsIntoTextChoicesAnswerAndExplanation) {
    struct {
        TStrings Source;
        TStrings Text;
        std::vector<TStrings> Choices;
        TStrings Answer, Explanation;
        bool Complete;
    } cases[] = {
        {SixLines, {"What is X?"}, {{"one"}, {"two", "continued"}}, {"B"}, {"Because."}, true},
        // Without an answer line everything after the text is a choice.
        {{"Q?", "A. one", "B. two", "more"}, {"Q?"}, {{"one"}, {"two", "more"}}, {}, {}, false},
        // A refused answer line opens the explanation.
        {{"Q?", "A. one", "B. two", "Answer: Explanation follows", "x"},
         {"Q?"},
         {{"one"}, {"two"}},
         {},
         {"Answer: Explanation follows", "x"},
         false},
        {{"Q?", "A. only", "Answer: A"}, {"Q?"}, {{"only"}}, {"A"}, {}, false},
        // Choice-like lines after the answer belong to the explanation.
        {{"Q?", "a. one", "b. two", "ANSWER: a", "C. not a choice"},
         {"Q?"},
         {{"one"}, {"two"}},
         {"a"},
         {"C. not a choice"},
         true},
        {{"A. one", "B. two", "Answer: A"}, {}, {{"one"}, {"two"}}, {"A"}, {}, false},
        {{"Just text", "on two lines"}, {"Just text", "on two lines"}, {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        auto question = Make(c.Source);
        SCOPED_TRACE(c.Source[0]);
        EXPECT_EQ(question->Lines(), c.Text);
        EXPECT_EQ(ChoiceLines(*question), c.Choices);
        EXPECT_EQ(question->Answer().Lines(), c.Answer);
        EXPECT_EQ(question->Explanation().Lines(), c.Explanation);
        EXPECT_EQ(question->IsComplete(), c.Complete);
        // Each choice knows its own position, counted from 0.
        for (int i = 0; i < question->ChoiceCount(); ++i)
            EXPECT_EQ(question->Choice(i).Index(), i);
    }
}

// Cleaning runs before the split, so neither the lone 17 nor the running title ends up in the text
// or a choice. SourceText still keeps all eight original lines.
TEST_F(QuestionTest, WholeBlockIsCleanedBeforeTheSplit) {
    Settings.RemoveRunningTitles = true;
    Settings.RunningTitles = {"Exam Guide"};
    auto question = Make({"What is X?", "", "17", "", "A. one", "Exam Guide", "B. two", "Answer: A"});
    EXPECT_EQ(question->SourceText().size(), 8u);
    EXPECT_EQ(question->Lines(), TStrings{"What is X?"});
    EXPECT_EQ(ChoiceLines(*question), (std::vector<TStrings>{{"one"}, {"two"}}));
}

// The caption uses the question's own number, 3, but exported text is numbered from the counter.
// The counter starts at 1, writes "1." and is left at 2, while Number() stays 3. A choice
// continued on a second line stays one entry joined by \r\n, and blank lines separate the parts.
TEST_F(QuestionTest, TextExportNumbersByTheExportCount) {
    Settings.ExportNumberingFormat = 1;
    auto question = Make(SixLines, 3);
    EXPECT_EQ(question->GetCaption(), "Question 3");
    EXPECT_EQ(question->GetPrefix(), "");
    question->SetExporting(true);
    TStrings lines;
    int counter = 1;
    question->AppendText(lines, counter);
    EXPECT_EQ(lines, (TStrings{"1. What is X?", "", "A. one", "B. two\r\ncontinued", "", "Answer: B", "",
                               "Because.", ""}));
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(question->Number(), 3);
}

// With ExportIncompleteQuestions off, AppendText and Render output nothing and the counter stays
// at 2. Once it is on, the same question is written with format 2's "Q2." prefix, an empty answer
// and blank separators, and the counter moves to 3.
TEST_F(QuestionTest, IncompleteQuestionsAreSkippedOnlyWhenAsked) {
    Settings.ExportNumberingFormat = 2;
    auto question = Make({"Text"}, 2);
    question->SetExporting(true);
    TStrings lines;
    int counter = 2;
    Settings.ExportIncompleteQuestions = false;
    question->AppendText(lines, counter);
    TRichDocument document;
    question->Render(RegExpr, document, false);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(document.IsEmpty());
    EXPECT_EQ(counter, 2);

    Settings.ExportIncompleteQuestions = true;
    question->AppendText(lines, counter);
    EXPECT_EQ(lines, (TStrings{"Q2. Text", "", "Answer: ", "", "", ""}));
    EXPECT_EQ(counter, 3);
}

using TOutline = std::vector<std::vector<std::string>>;

// Gives one list per paragraph: bold text is wrapped in stars, and pictures and tables become
// placeholders, so both structure and style compare as strings.
TOutline Outline(const TRichDocument& document) {
    TOutline outline;
    for (const TParagraph& paragraph : document.Paragraphs()) {
        auto& items = outline.emplace_back();
        for (const TItem& item : paragraph.Items) {
            if (const auto* text = std::get_if<TTextItem>(&item))
                items.push_back(text->Style == TextStyleBold ? "*" + text->Text + "*" : text->Text);
            else if (std::holds_alternative<TPicture>(item))
                items.push_back("<picture>");
            else
                items.push_back("<table>");
        }
    }
    return outline;
}

// In the view, with true passed to Render, the choices form one 2 by 2 table in the third
// paragraph, letters in the first column and text in the second. The table has no padding, border
// or spacing. The letter cell is 20 wide and bold; the answer label is bold while its value is
// plain.
TEST_F(QuestionTest, ViewShowsChoicesAsATableBesideTheirLetters) {
    auto question = Make(SixLines);
    TRichDocument document;
    question->Render(RegExpr, document, true);
    EXPECT_EQ(Outline(document),
              (TOutline{{"What is X?"}, {""}, {"<table>"}, {""}, {"*Answer: *", "B"}, {""}, {"Because."}}));

    const TTable& table = *std::get<std::unique_ptr<TTable>>(document.Paragraphs()[2].Items[0]);
    ASSERT_EQ(table.RowCount(), 2);
    ASSERT_EQ(table.ColCount(), 2);
    EXPECT_EQ(table.CellPadding + table.BorderWidth + table.BorderHSpacing + table.BorderVSpacing, 0);
    EXPECT_EQ(table.Cell(1, 0).BestWidth, 20);
    EXPECT_EQ(Outline(table.Cell(1, 0).Document), (TOutline{{"*B. *"}}));
    EXPECT_EQ(Outline(table.Cell(1, 1).Document), (TOutline{{"two"}, {"continued"}}));
    EXPECT_TRUE(question->Choice(1).ShowPrefix());
}

// Exporting writes each choice as its own paragraph, with the letter as a separate leading item. A
// choice's continued line gets a paragraph of its own without a letter.
TEST_F(QuestionTest, ExportWritesChoicesAsNumberedParagraphs) {
    Settings.ExportNumberingFormat = 1;
    auto question = Make(SixLines, 4);
    question->SetExporting(true);
    TRichDocument document;
    question->Render(RegExpr, document, false);
    EXPECT_EQ(Outline(document), (TOutline{{"4. ", "What is X?"},
                                           {""},
                                           {"A. ", "one"},
                                           {"B. ", "two"},
                                           {"continued"},
                                           {""},
                                           {"Answer: ", "B"},
                                           {""},
                                           {"Because."}}));
}

// A picture that cannot be read makes Render throw EInvalidPicture while it draws the choice
// table, and the choice's letter must still be shown afterwards.
TEST_F(QuestionTest, ChoiceLetterComesBackWhenDrawingItsCellFails) {
    TWorkFolder folder;
    std::ofstream(folder.Work() / "broken.jpg") << "not a picture";
    auto question =
        Make({"Q?", "A. one", "B. <img src=\"broken.jpg\" width=\"1\" height=\"1\">", "Answer: A"});
    TRichDocument document;
    EXPECT_THROW(question->Render(RegExpr, document, true), EInvalidPicture);
    EXPECT_TRUE(question->Choice(1).ShowPrefix());
}

// With no flags the search ignores case and covers text, choices, answer value and explanation,
// but not the Answer label. With soMatchCase, "because" no longer matches "Because.".
TEST_F(QuestionTest, FindLooksThroughEveryPart) {
    auto question = Make(SixLines);
    struct {
        std::string Text;
        bool Found;
    } cases[] = {{"what", true}, {"continued", true}, {"B", true}, {"because", true}, {"Answer", false}};
    for (const auto& c : cases)
        EXPECT_EQ(question->Find(c.Text, 0), c.Found) << c.Text;
    EXPECT_FALSE(question->Find("because", soMatchCase));
}

} // namespace
