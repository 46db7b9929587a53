/*
 * Tests for the text routines of TExamRoutines, which prepare a source text for scanning. They
 * cover turning question-number masks into regular expressions and choosing the best one for a
 * text, and replacing numbers with marker lines. They also cover measuring and joining broken
 * lines, removing titles, page numbers and blank lines, reducing HTML to text, finding pictures,
 * and telling UTF-8 from ANSI. Most tests share one caseless TRegExpr from the fixture. Several
 * check that a routine turns multi-line mode off again when it returns, because later calls on the
 * same object depend on it. Routines that rewrite the list set the whole text again, so a line
 * break inside an entry splits it and a final empty line is dropped.
 */
#include "model/ExamRoutines.h"

#include "platform/RegExpr.h"
#include "settings/FormatterSettings.h"

#include <gtest/gtest.h>

namespace {

// The line MarkQuestionNumbers puts in place of each question number; expected lists hold it as a
// line of its own.
const std::string Marker = TExamRoutines::QuestionMarker;
// An image tag with width and height, the form the picture routines recognise; without the sizes
// no file name is found.
const std::string Picture = R"(<img src="p.jpg" width="10" height="20">)";

// The exam's shared object: caseless, single-line, dot matches all.
class ExamRoutinesTest : public ::testing::Test {
protected:
    // Caseless matching lets "Question \d{1,3}" find "QUESTION NO: 7" or "question 1" in the other
    // tests.
    ExamRoutinesTest() { RegExpr.SetModifierI(true); }
    TRegExpr RegExpr;
};

// Either case of the mask letter, "&x" or "&X", becomes \d{1,3}; all other regular-expression
// characters of the mask are escaped, as "(" and "." show.
TEST_F(ExamRoutinesTest, MasksBecomeEscapedPatterns) {
    struct {
        std::string Mask, Pattern;
    } cases[] = {
        {"# Question &x", "# Question \\d{1,3}"},
        {"Question &x.", "Question \\d{1,3}\\."},
        {"Question NO: &X", "Question NO: \\d{1,3}"},
        {"(Q&x)", "\\(Q\\d{1,3}\\)"},
    };
    // Streaming the mask names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(TExamRoutines::MaskToRegExpr(c.Mask), c.Pattern) << c.Mask;

    // Every special character is escaped exactly once, others stay.
    EXPECT_EQ(TExamRoutines::EscapeRegExpr("\\[]{}().?+*^$|&#-/"),
              "\\\\\\[\\]\\{\\}\\(\\)\\.\\?\\+\\*\\^\\$\\|&#-/");
    // So the escaped text matches itself literally and nothing else.
    const std::string text = "a.b (c) [d] $1 ^x \\y |z* w+? {2}";
    // Anchored at both ends, the escaped text must match the whole string and only it.
    EXPECT_TRUE(TExamRoutines::IsMatch(RegExpr, "^" + TExamRoutines::EscapeRegExpr(text) + "$", text));
    // Unescaped, "." would match the "x" of "axb".
    EXPECT_FALSE(TExamRoutines::IsMatch(RegExpr, TExamRoutines::EscapeRegExpr("a.b"), "axb"));

    // The mask test is case-sensitive: 'Q&X' stays a regular expression.
    TStrings formats = {"Question &x", "Q&X", "^\\d{1,3}\\."};
    // The list is converted in place; an entry that is already a regular expression, like the
    // third, comes back unchanged.
    TExamRoutines::MasksToRegExprs(RegExpr, formats);
    EXPECT_EQ(formats, (TStrings{"Question \\d{1,3}", "Q&X", "^\\d{1,3}\\."}));
}

// A pattern needs only to compile, not to match anything; an empty pattern counts as invalid, so
// an empty format cannot be used.
TEST_F(ExamRoutinesTest, ValidPatternsCompile) {
    EXPECT_FALSE(TExamRoutines::IsValidRegExpr("("));
    EXPECT_FALSE(TExamRoutines::IsValidRegExpr(""));
    EXPECT_TRUE(TExamRoutines::IsValidRegExpr("Question"));
    EXPECT_TRUE(TExamRoutines::IsValidRegExpr("no match here"));
}

// The score is the number of characters matched: on two lines "Question 1:" scores 11 each, 22 in
// all, and beats "Question 1" with 10 each.
TEST_F(ExamRoutinesTest, FormatWithMostMatchedCharactersWins) {
    const TStrings lines = {"Question 1: a", "Question 2: b"};
    EXPECT_EQ(TExamRoutines::SelectQuestionNumberFormat(lines, {"Question &x", "Question &x:"}, RegExpr),
              "Question \\d{1,3}:");
    // Equal scores keep the first candidate.
    EXPECT_EQ(TExamRoutines::SelectQuestionNumberFormat(lines, {"question \\d", "Question &x"}, RegExpr),
              "question \\d");
    // When no candidate matches, the result is the empty string rather than a fallback.
    EXPECT_EQ(TExamRoutines::SelectQuestionNumberFormat(lines, {"Item &x"}, RegExpr), "");
    // The search turns multi-line mode on for itself and must switch it off again on return.
    EXPECT_FALSE(RegExpr.ModifierM());
}

TEST_F(ExamRoutinesTest, FormatChoiceSeesLineStartsOnlyInItsSample) {
    // "^" needs multi-line mode to match at every line.
    const TStrings numbered = {"Intro", "1. a", "2. b"};
    // "Question &x" matches nothing here, while "^" finds "1." and "2." only because multi-line
    // mode lets it match after each line break.
    EXPECT_EQ(TExamRoutines::SelectQuestionNumberFormat(numbered, {"Question &x", "^\\d{1,3}\\."}, RegExpr),
              "^\\d{1,3}\\.");
    EXPECT_FALSE(RegExpr.ModifierM());

    // Only the first 300 lines are sampled: with 301 lines "Item 5" sits at index 300 and is not
    // seen, after erasing one line it sits at 299 and is.
    TStrings late(300, "filler");
    late.push_back("Item 5");
    EXPECT_EQ(TExamRoutines::SelectQuestionNumberFormat(late, {"Item &x"}, RegExpr), "");
    late.erase(late.begin());
    EXPECT_EQ(TExamRoutines::SelectQuestionNumberFormat(late, {"Item &x"}, RegExpr), "Item \\d{1,3}");
}

TEST_F(ExamRoutinesTest, FormatChoiceLeavesMultiLineOffWhenACandidateRaises) {
    // The second candidate does not compile and raises ERegExpr out of the choice.
    EXPECT_THROW(TExamRoutines::SelectQuestionNumberFormat({"Question 1"}, {"Question &x", "("}, RegExpr),
                 ERegExpr);
    // Multi-line mode is reset even when the choice ends by an exception.
    EXPECT_FALSE(RegExpr.ModifierM());
}

// A number inside a line splits it into the text before, the marker and the text after; "Question
// 1234" yields an empty first line, and \d{1,3} takes only "123", leaving "4".
TEST_F(ExamRoutinesTest, QuestionNumbersBecomeMarkerLines) {
    struct {
        TStrings In, Out;
    } cases[] = {
        {{"See Question 5 below"}, {"See ", Marker, " below"}},
        {{"Question 1234"}, {"", Marker, "4"}},
        {{"intro", "question 1 a question 2 b", "text"}, {"intro", "", Marker, " a ", Marker, " b", "text"}},
        {{"no number", ""}, {"no number", ""}},
        // The whole text is set again even without a match: a line break inside a line splits it.
        {{"a\r\nb", "c\rd", ""}, {"a", "b", "c", "d", ""}},
    };
    for (auto& c : cases) {
        // The lines are edited in place with one fixed pattern for every case.
        TExamRoutines::MarkQuestionNumbers(RegExpr, "Question \\d{1,3}", c.In);
        EXPECT_EQ(c.In, c.Out);
    }
}

// Only lines with a blank between words are measured, after trimming blanks at both ends: "   two
// words   " counts 9, a tab is no blank, and a line holding a picture is skipped however long its
// caption. An empty list gives 0.
TEST_F(ExamRoutinesTest, MaxLineLengthCountsOnlyLinesWithABlank) {
    // "Oneword" has no blank and is ignored, so the longest is "two words" with 9.
    EXPECT_EQ(TExamRoutines::GetMaxLineLength(RegExpr, {"Oneword", "two words"}), 9);
    EXPECT_EQ(TExamRoutines::GetMaxLineLength(
                  RegExpr, {"   two words   ", "tab\tseparated\tonly", Picture + " with a long caption", ""}),
              9);
    EXPECT_EQ(TExamRoutines::GetMaxLineLength(RegExpr, {}), 0);
}

// The current line joins the next only if it is long enough and the next does not start a new
// element: a numbered or lettered item, a bullet, an empty line or a picture. A current line
// ending in a colon never joins.
TEST_F(ExamRoutinesTest, CanJoinLines) {
    // At 52 characters the line is well above half of 80, so in these cases only the shape of the
    // other line decides.
    const std::string long52 = "The quick brown fox jumps over the lazy dog and runs";
    // Guards the length the threshold cases rely on.
    ASSERT_EQ(long52.size(), 52u);
    struct {
        int Max;
        bool Choice;
        std::string Current, Next;
        bool Joins;
    } cases[] = {
        {80, false, long52, "away.", true},
        {80, false, "Item:", "more text here", false},
        {80, false, long52, "2) foo", false},
        {80, false, long52, "A: foo", false},
        {80, false, long52, "* bullet", false},
        {80, false, long52, "", false},
        {80, false, long52, Picture, false},
        {80, false, "short line", "next", false},
        // A full stop ends a paragraph inside a choice; elsewhere only before a short line.
        {80, true, long52 + " end.", long52, false},
        {80, false, long52 + " end.", long52, true},
        {80, false, long52 + " end.", "short.", false},
        // Half of the longest line, a half rounded to even: 75 gives 38, 73 gives 36.
        {75, false, std::string(37, 'a'), "next", false},
        {75, false, std::string(38, 'a'), "next", true},
        {73, false, std::string(35, 'a'), "next", false},
        {73, false, std::string(36, 'a'), "next", true},
        {0, false, "a", "b", true},
    };
    // The argument order is the next line before the current one.
    for (const auto& c : cases)
        EXPECT_EQ(TExamRoutines::CanJoinLines(RegExpr, c.Max, c.Choice, c.Next, c.Current), c.Joins)
            << c.Max << " '" << c.Current << "' + '" << c.Next << "'";
}

// The first two lines are long enough to continue and take the following line along, so "Short."
// ends the joined paragraph. The dash item and the short line after it stay apart.
TEST_F(ExamRoutinesTest, SmartLineBreakRemovalJoinsBrokenParagraphs) {
    TStrings lines = {"This line is long enough to reach", "the margin, and this one", "Short.", "- item",
                      "next line"};
    // The false is the same flag CanJoinLines takes for a choice, and 40 plays the part of the
    // longest line.
    TExamRoutines::SmartRemoveLineBreaks(lines, RegExpr, false, 40);
    EXPECT_EQ(lines, (TStrings{"This line is long enough to reach the margin, and this one Short.", "- item",
                               "next line"}));
}

// A running title is removed together with the blank lines around it; the title is compared after
// trimming blanks but with case.
TEST_F(ExamRoutinesTest, RemovedLinesTakeTheirBlankLinesAlong) {
    struct {
        TStrings In, Out;
    } cases[] = {
        {{"text", "", "Exam Guide", "", "more"}, {"text", "more"}},
        {{"text", "", "  Exam Guide  ", "", "", "more", "", "end"}, {"text", "more", "", "end"}},
        {{"a", ""}, {"a"}},
        {{"", "a", "exam guide"}, {"", "a", "exam guide"}}, // titles compare with case
    };
    for (auto& c : cases) {
        // The same title list serves every case, and the lines are edited in place.
        TExamRoutines::RemoveRunningTitles(c.In, {"", "Exam Guide"});
        EXPECT_EQ(c.In, c.Out);
    }
    // Nothing matches, yet setting the text again drops the final empty line.
    TStrings lines = {"a", ""};
    TExamRoutines::RemoveMatchingLines(lines, "nothing", RegExpr);
    EXPECT_EQ(lines, TStrings{"a"});
    // The CRLF inside the first entry becomes a real line break.
    lines = {"a\r\nb", "", "c"};
    TExamRoutines::RemoveMatchingLines(lines, "nothing", RegExpr);
    EXPECT_EQ(lines, (TStrings{"a", "b", "", "c"}));
}

// The built-in pattern removes "- 12 -" and the blank line after it. A custom mask removes "Page
// 3" and the blank before it instead. An invalid or empty custom mask falls back to the built-in
// one.
TEST_F(ExamRoutinesTest, PageNumbersFallBackToTheBuiltInPattern) {
    TFormatterSettings settings;
    const TStrings source = {"text", "- 12 -", "", "Page 3", "more"};
    struct {
        bool Custom;
        std::string Mask;
        TStrings Out;
    } cases[] = {
        {false, "", {"text", "Page 3", "more"}},
        {true, "^Page \\d+$", {"text", "- 12 -", "more"}},
        {true, "(", {"text", "Page 3", "more"}},
        {true, "", {"text", "Page 3", "more"}},
    };
    for (const auto& c : cases) {
        settings.UseRegexToRemovePageNumbers = c.Custom;
        settings.PageNumberRegexMask = c.Mask;
        // Each case starts from an untouched copy of the source.
        TStrings lines = source;
        TExamRoutines::RemovePageNumbers(lines, settings, RegExpr);
        EXPECT_EQ(lines, c.Out) << c.Mask;
    }
}

// Collapsing keeps one empty line of each run, and removal then drops them all.
TEST_F(ExamRoutinesTest, BlankLinesAreRemovedOrCollapsed) {
    TStrings lines = {"a", "", "", "", "b", "", "c"};
    TExamRoutines::CollapseBlankLines(lines, RegExpr);
    EXPECT_EQ(lines, (TStrings{"a", "", "b", "", "c"}));
    TExamRoutines::RemoveBlankLines(lines, RegExpr);
    EXPECT_EQ(lines, (TStrings{"a", "b", "c"}));
    lines = {"a\nb", "c"}; // nothing to collapse, but the whole text is set again
    TExamRoutines::CollapseBlankLines(lines, RegExpr);
    EXPECT_EQ(lines, (TStrings{"a", "b", "c"}));
}

// Tags are stripped, except picture tags, and a title element goes with its text. A <br> in either
// case becomes CRLF, and entity names match caselessly. The order of the replacements matters:
// "&amp;lt;" stays "&lt;" because &lt; is replaced before &amp;, while "&amp;nbsp;" becomes a
// blank because &nbsp; is replaced after &amp;.
TEST_F(ExamRoutinesTest, HtmlLineToTextDecodesEntitiesInOrder) {
    struct {
        std::string In, Out;
    } cases[] = {
        {"<b>A</b> &amp;lt; " + Picture, "A &lt; " + Picture},
        {"<title>Exam</title>", ""},
        {"one<br>two<BR>three", "one\r\ntwo\r\nthree"},
        {"&amp;nbsp;x&NBSP;&Quot;q&quot; &gt;&lt;", " x \"q\" ><"},
        {"<I>x</I> <span class=\"a\">y</span>", "x y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TExamRoutines::HtmlLineToText(RegExpr, c.In), c.Out) << c.In;
}

// Blanks around the tag do not hinder finding the file name, but a tag without width and height
// yields none.
TEST_F(ExamRoutinesTest, PictureMarkers) {
    EXPECT_EQ(TExamRoutines::GetImageFileName(RegExpr, "  " + Picture + "  "), "p.jpg");
    EXPECT_EQ(TExamRoutines::GetImageFileName(RegExpr, "<img src=\"p.jpg\">"), "");
    EXPECT_TRUE(TExamRoutines::HasImageMarker(Picture, RegExpr));
    EXPECT_FALSE(TExamRoutines::HasImageMarker("plain", RegExpr));
}

// IsUtf8 looks at adjacent byte pairs. A lead byte before a continuation byte counts for UTF-8,
// and an ASCII byte before a continuation-range byte (0x80 to 0xBF) counts against it. With no
// evidence either way the text counts as UTF-8. The bytes are examined in blocks of 128, and a
// pair split across two blocks is not looked at: with 127 letters the pair is at indices 126 and
// 127 and counts, with 128 it is at 127 and 128 and does not.
TEST(ExamRoutinesUtf8, DetectionCountsPairsInsideBlocks) {
    struct {
        std::string Text;
        bool Utf8;
    } cases[] = {
        {"plain ascii", true},
        {"caf\xE9 au lait", true},          // a lone ANSI letter before ASCII counts for neither
        {"caf\xC3\xA9 na\xC3\xAFve", true}, // lead and continuation bytes
        {"a\x80\xA9 b\xBB", false},         // continuation-range bytes after ASCII
        {std::string(127, 'a') + "\x80", false},
        {std::string(128, 'a') + "\x80", true}, // the pair straddles two blocks: not looked at
    };
    for (const auto& c : cases)
        EXPECT_EQ(TExamRoutines::IsUtf8({c.Text}), c.Utf8) << c.Text;
}

// The byte-order mark is dropped from the first line only; later it has no ANSI form and becomes
// "?", as does the Chinese character. The euro sign maps to its ANSI byte 0x80. Lines that are not
// valid UTF-8, whether ANSI already or cut short, are kept as they are.
TEST(ExamRoutinesUtf8, ConversionKeepsMalformedLinesAndMarksMissingCharacters) {
    TStrings lines = {"\xEF\xBB\xBF"
                      "caf\xC3\xA9",
                      "\xE2\x82\xAC 5",
                      "\xE4\xB8\xAD!",
                      "caf\xE9 (ANSI)",
                      "cut \xC3",
                      "ascii",
                      "\xEF\xBB\xBFkept"};
    TExamRoutines::Utf8ToAnsiLines(lines);
    EXPECT_EQ(lines, (TStrings{"caf\xE9", "\x80 5", "?!", "caf\xE9 (ANSI)", "cut \xC3", "ascii", "?kept"}));
}

// In UTF-8 the lines are measured in characters: a Cyrillic line of 30 letters is as short as
// an English one, however many bytes it takes.
TEST_F(ExamRoutinesTest, Utf8LinesAreMeasuredInCharacters) {
    // Each letter takes two bytes, so a word with its blank is 11 bytes and 6 characters.
    const std::string word = "\u0441\u043B\u043E\u0432\u043E "; // five letters and a blank
    std::string current;
    for (int i = 0; i < 5; ++i)
        current += word;
    current.pop_back(); // 29 characters, 54 bytes
    // Ten characters with one blank, so it is measured too.
    const std::string next = "\u0434\u0430\u043B\u0456 \u0442\u0435\u043A\u0441\u0442";
    // Code page 65001 is UTF-8, which makes the shared object count characters instead of bytes.
    RegExpr.SetCodePage(65001);
    EXPECT_EQ(TExamRoutines::GetMaxLineLength(RegExpr, {current, next}), 29);
    EXPECT_FALSE(TExamRoutines::CanJoinLines(RegExpr, 80, false, next, current)); // 29 < 40
    EXPECT_TRUE(TExamRoutines::CanJoinLines(RegExpr, 58, false, next, current));  // 29 >= 29
    RegExpr.SetCodePage(1252);
    // With code page 1252 every byte counts as a character, so the same line measures 54.
    EXPECT_EQ(TExamRoutines::GetMaxLineLength(RegExpr, {current, next}), 54);
}

} // namespace
