#include "model/Preprocessor.h"

#include "platform/RegExpr.h"

#include <gtest/gtest.h>

namespace {

struct TApplyCase {
    const char* Name;
    TStrings Items; // template, replacement, ...
    std::string Text;
    std::string Expected;
};

class TFakeListView : public IReplaceListView {
public:
    struct TRow {
        std::string Template, ReplaceTo;
        TReplaceItem* Item;
    };
    std::vector<TRow> Rows;
    int AddRow(const std::string& templateText, const std::string& replaceTo, TReplaceItem* item) override {
        Rows.push_back({templateText, replaceTo, item});
        return static_cast<int>(Rows.size()) - 1;
    }
};

} // namespace

TEST(Preprocessor, Apply) {
    const TApplyCase cases[] = {
        {"empty list", {}, "Question 1\r\n", "Question 1\r\n"},
        {"in list order", {"a", "b", "b", "c"}, "a b c\r\n", "c c c\r\n"},
        {"without regard to case", {"question", "Q"}, "QUESTION 1 Question 2\r\n", "Q 1 Q 2\r\n"},
        {"accented letters too", {"\xC9t\xE9", "x"}, "\xE9T\xC9\r\n", "x\r\n"},
        {"page labels on their own lines",
         {"^Page \\d+$", ""},
         "Text\r\nPage 12\r\nPAGE 7\r\nSee Page 3 here\r\n",
         "Text\r\n\r\n\r\nSee Page 3 here\r\n"},
        {"groups", {"(\\d+)\\)", "$1."}, "1) a\r\n22) b\r\n", "1. a\r\n22. b\r\n"},
        {"escaped dollar", {"(\\d+)\\)", "\\$1"}, "1) a\r\n", "$1 a\r\n"},
        {"dot reaches over lines", {"B.*", "end"}, "A\r\nB\r\nC\r\n", "A\r\nend"},
        {"a template can join lines", {"-\\r\\n", ""}, "exam-\r\nple\r\n", "example\r\n"},
        {"empty matches", {"^", "> "}, "a\r\nb\r\n", "> a\r\n> b\r\n"},
    };
    for (const auto& c : cases) {
        TPreprocessor p;
        p.LoadFromStrings(c.Items);
        EXPECT_EQ(p.Apply(c.Text), c.Expected) << c.Name;
    }
}

TEST(Preprocessor, InvalidTemplateRaises) {
    for (const char* templ : {"(unclosed", "[a-", ""}) {
        TPreprocessor p;
        p.Add("fine", "ok");
        p.Add(templ, "x");
        EXPECT_THROW(p.Apply("fine text"), ERegExpr) << templ;
    }
}

// A pattern that backtracks without end on every line would keep the scan busy for minutes (the
// engine's own limit counts per starting position): the whole list has one time budget, and
// the error names the item that was running when it was spent.
TEST(Preprocessor, RunawayPatternIsStoppedByTheBudgetAndNamed) {
    std::string text;
    for (int line = 0; line < 600; ++line)
        text += std::string(22, 'a') + "!\r\n"; // under the engine's limit per position
    TPreprocessor p;
    p.Add("a!", "b!");
    p.Add("^(a+)+$", "x");
    try {
        p.Apply(text, std::chrono::milliseconds(200));
        FAIL() << "no exception";
    } catch (const ERegExpr& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The replacement list took longer than 0.2 seconds; it was stopped at item 2, \"^(a+)+$\"");
    }
    // Within the budget the same list does its work.
    EXPECT_EQ(p.Apply("aaa!\r\naa\r\n"), "aab!\r\nx\r\n");
}

TEST(Preprocessor, LinesInAndOut) {
    TPreprocessor p;
    p.LoadFromStrings({"t1", "", "t2", "r2", "lone"}); // an odd last line has no partner
    ASSERT_EQ(p.Items.size(), 2u);
    EXPECT_EQ(p.Items[0]->Template, "t1");
    EXPECT_EQ(p.Items[0]->ReplaceTo, ""); // an empty line is an empty replacement
    p.LoadFromStrings({"t3", "r3"});      // appends
    ASSERT_EQ(p.Items.size(), 3u);

    TStrings lines{"old"};
    p.SaveToStrings(lines);
    EXPECT_EQ(lines, (TStrings{"t1", "", "t2", "r2", "t3", "r3"}));

    TReplaceItem* second = p.Items[1].get();
    p.Remove(second);
    TReplaceItem stranger("x", "y");
    p.Remove(&stranger); // not in the list: nothing happens
    p.SaveToStrings(lines);
    EXPECT_EQ(lines, (TStrings{"t1", "", "t3", "r3"}));
}

TEST(Preprocessor, FillListViewGivesOneRowPerItemInOrder) {
    TPreprocessor p;
    TReplaceItem* a = p.Add("a", "1");
    TReplaceItem* b = p.Add("b", "2");
    TFakeListView view;
    p.FillListView(view);
    ASSERT_EQ(view.Rows.size(), 2u);
    EXPECT_EQ(view.Rows[0].Template, "a");
    EXPECT_EQ(view.Rows[0].ReplaceTo, "1");
    EXPECT_EQ(view.Rows[0].Item, a);
    EXPECT_EQ(view.Rows[1].Item, b);
    EXPECT_EQ(b->AddToListView(view), 2);
}
