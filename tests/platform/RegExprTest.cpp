/*
 * Exercises TRegExpr through its public calls: modifiers set before or after SetExpression, Exec,
 * ExecPos and ExecNext to find matches, and Match, MatchPos, MatchLen, Substitute, Replace and
 * Split to use the last result. Most tests reuse one object for many patterns. That checks that
 * each new pattern or modifier change takes effect on the next Exec, that two patterns never share
 * a compiled form, and that a failed Exec clears the old match state. Positions count from one,
 * and 0 marks a group that did not take part. The code-page tests switch the object's page with
 * SetCodePage and check caseless matching and \w by that page.
 */
#include "platform/RegExpr.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

// One row of the Modifiers table: a pattern run on an input with exactly the listed modifiers on.
struct TModifierCase {
    const char* Pattern;
    const char* Input;
    const char* Modifiers; // letters switched on; the others are off
    const char* Expected;  // the whole match, or nullptr for none
};

// All four modifiers are set on every call, not only the named ones, so a row never inherits one
// left on by the row before it on the shared object; "sg" turns i and m off and s and g on.
void SetModifiers(TRegExpr& r, const std::string& on) {
    r.SetModifierI(on.find('i') != std::string::npos);
    r.SetModifierM(on.find('m') != std::string::npos);
    r.SetModifierS(on.find('s') != std::string::npos);
    r.SetModifierG(on.find('g') != std::string::npos);
}

} // namespace

// No setter is called here, so the two Exec calls show s and g in effect from construction alone.
TEST(RegExpr, NewObjectHasDefaultModifiers) {
    TRegExpr r;
    EXPECT_FALSE(r.ModifierI());
    EXPECT_FALSE(r.ModifierM());
    EXPECT_TRUE(r.ModifierS());
    EXPECT_TRUE(r.ModifierG());
    r.SetExpression("a.b");
    EXPECT_TRUE(r.Exec("a\nb")); // s is on
    r.SetExpression("a+");
    ASSERT_TRUE(r.Exec("xaaa"));
    EXPECT_EQ(r.Match(), "aaa"); // g is on
}

TEST(RegExpr, Modifiers) {
    const TModifierCase cases[] = {
        {"question", "QUESTION 1", "sg", nullptr},
        {"question", "QUESTION 1", "isg", "QUESTION"},
        {"a.b", "a\r\nb", "g", nullptr},
        {"a.b", "a\nb", "sg", "a\nb"},
        {"a+", "aaa", "sg", "aaa"},
        {"a+", "aaa", "s", "a"},
        {"a+?", "aaa", "s", "aaa"}, // with g off a lazy quantifier turns greedy
        {"^b$", "a\r\nb\r\nc", "sg", nullptr},
        {"^b$", "a\r\nb\r\nc", "msg", "b"},
        {"^b$", "a\rb\rc", "msg", "b"},
        {"^b$", "a\nb\nc", "msg", "b"},
        // Without m, "$" is the end of the whole input, also when a line end closes it.
        {"b$", "a\r\nb\r\n", "sg", nullptr},
        {"b$", "a\r\nb\n", "sg", nullptr},
        {"b$", "a\r\nb\r\n", "msg", "b"},
        {"b$", "a\r\nb", "sg", "b"},
        // Windows-1252 letters fold case too.
        {"caf\xC9", "caf\xE9", "sg", nullptr},
        {"caf\xC9", "caf\xE9", "isg", "caf\xE9"},
        {"\xE0\xFE", "\xC0\xDE", "isg", "\xC0\xDE"},
        {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", "isg", "\x9A\x9C\x9E\xFF"},
        {"[\xC0-\xC5]+", "x\xE1\xE2y", "isg", "\xE1\xE2"},
        {"\xD7", "\xF7", "isg", nullptr}, // multiplication and division signs are no letters
        {"\xDF", "\xDF", "isg", "\xDF"},
    };
    // One object serves every row, with SetModifiers called before SetExpression each time, so
    // each row also relies on a new pattern picking up the modifiers set just before it.
    TRegExpr r;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " / " + c.Modifiers);
        SetModifiers(r, c.Modifiers);
        r.SetExpression(c.Pattern);
        bool found = r.Exec(c.Input);
        EXPECT_EQ(found, c.Expected != nullptr);
        // Match is compared only when both sides agree that there is a match, so a wrong found
        // flag fails once and not again as a wrong text.
        if (found && c.Expected) {
            EXPECT_EQ(r.Match(), c.Expected);
        }
    }
}

// Switching i after SetExpression must still reach the next Exec, so whatever form is kept for
// "abc" must follow the current modifiers.
TEST(RegExpr, ModifiersSwitchedAfterSettingThePatternApply) {
    TRegExpr r;
    r.SetExpression("abc");
    EXPECT_FALSE(r.Exec("ABC"));
    r.SetModifierI(true);
    EXPECT_TRUE(r.Exec("ABC"));
    r.SetModifierI(false);
    EXPECT_FALSE(r.Exec("ABC"));
}

// Switching between two patterns with i on checks that the compiled form of one is never used for
// the other; the 1100 different patterns afterwards push older entries out, and "a(b)" must then
// compile again and still give its group.
TEST(RegExpr, CacheKeepsPatternsApartAndSurvivesEviction) {
    TRegExpr r;
    r.SetModifierI(true);
    for (int round = 0; round < 3; ++round) {
        r.SetExpression("a(b)");
        ASSERT_TRUE(r.Exec("xAB"));
        EXPECT_EQ(r.Match(1), "B");
        r.SetExpression("c+");
        ASSERT_TRUE(r.Exec("CCc"));
        EXPECT_EQ(r.Match(), "CCc");
    }
    // More patterns than the cache holds: the old ones are compiled again when needed.
    for (int n = 0; n < 1100; ++n) {
        r.SetExpression("x" + std::to_string(n) + "y");
        ASSERT_TRUE(r.Exec("_x" + std::to_string(n) + "y_"));
        // Each input starts with one underscore, so with positions counted from one every match
        // starts at 2.
        ASSERT_EQ(r.MatchPos(), 2u);
    }
    r.SetExpression("a(b)");
    ASSERT_TRUE(r.Exec("ab"));
    EXPECT_EQ(r.Match(1), "b");
}

// (b+)(x)? on "aabbc": "bb" starts at the third character and is 2 long; the optional group 2 is
// absent, so it reads as position 0, length 0 and empty text, and SubExprMatchCount is 1 although
// the pattern has two groups.
TEST(RegExpr, PositionsCountFromOne) {
    TRegExpr r;
    r.SetExpression("(b+)(x)?");
    ASSERT_TRUE(r.Exec("aabbc"));
    EXPECT_EQ(r.MatchPos(0), 3u);
    EXPECT_EQ(r.MatchLen(0), 2u);
    EXPECT_EQ(r.MatchPos(1), 3u);
    EXPECT_EQ(r.Match(1), "bb");
    EXPECT_EQ(r.MatchPos(2), 0u); // did not take part
    EXPECT_EQ(r.MatchLen(2), 0u);
    EXPECT_EQ(r.Match(2), "");
    EXPECT_EQ(r.SubExprMatchCount(), 1);
    EXPECT_EQ(r.InputString(), "aabbc");

    // ExecPos searches the same input again from a one-based position: from 4 the second b
    // matches, from 5 only c is left, so it fails and the result falls back to no groups (-1) and
    // empty Match.
    EXPECT_TRUE(r.ExecPos(4));
    EXPECT_EQ(r.MatchPos(), 4u);
    EXPECT_FALSE(r.ExecPos(5));
    EXPECT_EQ(r.SubExprMatchCount(), -1);
    EXPECT_EQ(r.Match(), "");
}

// Twenty one-letter groups all match, yet the test expects group 14 ("n" at position 14) to be the
// last one whose result is kept: group 15 reads as empty with position 0, and a negative index
// also gives empty text.
TEST(RegExpr, GroupsPastFourteen) {
    std::string pattern, input;
    for (int n = 1; n <= 20; ++n) {
        pattern += "(" + std::string(1, char('a' + n - 1)) + ")";
        input += char('a' + n - 1);
    }
    TRegExpr r;
    r.SetExpression(pattern);
    ASSERT_TRUE(r.Exec(input));
    EXPECT_EQ(r.Match(0), input);
    EXPECT_EQ(r.Match(14), "n");
    EXPECT_EQ(r.MatchPos(14), 14u);
    EXPECT_EQ(r.Match(15), "");
    EXPECT_EQ(r.MatchPos(15), 0u);
    EXPECT_EQ(r.Match(-1), "");
    // $14 and ${14} name the same group, and $15 and $20 give empty text like any group without a
    // kept result.
    EXPECT_EQ(r.Substitute("$14|${14}|$15|$20"), "n|n||");
}

TEST(RegExpr, ExecNextWalksAllMatchesAndEndsAfterEmptyOnes) {
    struct TCase {
        const char* Pattern;
        const char* Input;
        bool Multiline;
        std::vector<std::pair<std::size_t, std::size_t>> Matches; // position, length
    } cases[] = {
        {"\\d+", "a1b22c333", false, {{2, 1}, {4, 2}, {7, 3}}},
        {"x*", "ab", false, {{1, 0}, {2, 0}, {3, 0}}},
        {"a*", "baac", false, {{1, 0}, {2, 2}, {4, 0}, {5, 0}}},
        // No empty match between the CR and the LF of a line end.
        {"$", "a\r\nb", true, {{2, 0}, {5, 0}}},
        {"^", "a\r\nb\r\n", true, {{1, 0}, {4, 0}}},
    };
    TRegExpr r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        // SetModifierM is called for every row, true or false, so no row keeps the m of the
        // previous one.
        r.SetModifierM(c.Multiline);
        r.SetExpression(c.Pattern);
        std::vector<std::pair<std::size_t, std::size_t>> found;
        // The cap of 20 found matches ends the loop even if ExecNext kept returning true after an
        // empty match, so such a case fails instead of hanging.
        for (bool ok = r.Exec(c.Input); ok && found.size() < 20; ok = r.ExecNext())
            found.emplace_back(r.MatchPos(), r.MatchLen());
        EXPECT_EQ(found, c.Matches);
    }
}

// The pattern "(a" is only refused when Exec runs it, and the exception text carries the engine's
// own message; an empty pattern and an object that never got a pattern both raise as well.
TEST(RegExpr, InvalidOrEmptyPatternRaisesWithTheEngineMessage) {
    TRegExpr r;
    r.SetExpression("(a");
    try {
        r.Exec("a");
        FAIL() << "no exception";
    } catch (const ERegExpr& e) {
        EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
    }
    // Still raised the second time (a failed pattern is not cached as good).
    EXPECT_THROW(r.Exec("a"), ERegExpr);
    r.SetExpression("");
    EXPECT_THROW(r.Exec("a"), ERegExpr);
    TRegExpr fresh;
    EXPECT_THROW(fresh.Exec("a"), ERegExpr);
    // A good pattern afterwards works.
    r.SetExpression("a");
    EXPECT_TRUE(r.Exec("a"));
}

TEST(RegExpr, FailedExecLeavesNoMatchOfTheOldInputBehind) {
    TRegExpr r;
    r.SetExpression("(b+)");
    ASSERT_TRUE(r.Exec("aaaaabbb"));
    r.SetExpression("(");
    EXPECT_THROW(r.Exec("x"), ERegExpr);
    // The old positions would point past the new, shorter input.
    EXPECT_EQ(r.SubExprMatchCount(), -1);
    EXPECT_EQ(r.MatchPos(1), 0u);
    EXPECT_EQ(r.Match(1), "");
    // No match remains to continue from, so ExecNext returns false.
    EXPECT_FALSE(r.ExecNext());
}

// Group 1 is "john", group 2 is "example", group 3 did not take part. In the templates $ takes
// every digit that follows, so $11 and $111 name groups that do not exist and give nothing, while
// ${01} is group 1. $&, ${&} and $0 give the whole match. A backslash makes the next character
// literal, so \$1 gives "$1" and \n gives "n". A $ without digits, & or a closed ${...} stays as
// typed, and a trailing $ or backslash is kept.
TEST(RegExpr, SubstituteTemplates) {
    TRegExpr r;
    r.SetExpression("(\\w+)@(\\w+)(!)?");
    ASSERT_TRUE(r.Exec("mail john@example now"));
    const std::pair<const char*, const char*> cases[] = {
        {"$1 at $2", "john at example"},
        {"${1}1", "john1"},
        {"$11", ""},                     // two digits name group 11
        {"$111|${111}|${01}", "||john"}, // every digit counts: no group 111
        {"$&", "john@example"},
        {"${&}.", "john@example."},
        {"$0", "john@example"},
        {"[$3]", "[]"},
        {"\\$1", "$1"},
        {"\\\\$1", "\\john"},
        {"$x $ ${a} ${1", "$x $ ${a} ${1"},
        {"a$", "a$"},
        {"a\\", "a\\"},
        {"\\n", "n"},
    };
    for (const auto& [templ, expected] : cases)
        EXPECT_EQ(r.Substitute(templ), expected) << templ;
}

// The third argument true expands $ references; false inserts the text as it stands. x* matches
// empty before each character and at the end, giving "-a-b-c-". The callback gets the object
// itself, so its MatchPos is the current match, 2 and 4. With m on, ^ matches at the start and
// after the CR LF, never between CR and LF.
TEST(RegExpr, Replace) {
    TRegExpr r;
    r.SetExpression("(\\d+)");
    EXPECT_EQ(r.Replace("a1b22", "<$1>", true), "a<1>b<22>");
    EXPECT_EQ(r.Replace("a1b22", "<$1>", false), "a<$1>b<$1>");
    EXPECT_EQ(r.Replace("none", "x", true), "none");
    r.SetExpression("x*");
    EXPECT_EQ(r.Replace("abc", "-"), "-a-b-c-");
    r.SetExpression("\\d");
    EXPECT_EQ(r.Replace("a1b2", [](TRegExpr& e) { return "[" + std::to_string(e.MatchPos()) + "]"; }),
              "a[2]b[4]");
    r.SetModifierM(true);
    r.SetExpression("^");
    EXPECT_EQ(r.Replace("a\r\nb", "> "), "> a\r\n> b");
}

// Split replaces what the vector held before. Two separators in a row give an empty piece, an
// input without a separator comes back whole, and an input that is only a separator gives two
// empty pieces.
TEST(RegExpr, Split) {
    TRegExpr r;
    std::vector<std::string> pieces{"old"};
    r.SetExpression("[,;]");
    r.Split("a,b;;c", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "", "c"}));
    r.Split("abc", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc"}));
    r.Split(",", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"", ""}));
}

// In the exam's code page: caseless matching and \w for every script, one character at a time.
TEST(RegExprCodePage, CaseAndWordsFollowThePage) {
    // An empty Match means that no match is expected. A fresh object per row gets i and its page
    // before the pattern is set.
    const struct {
        int Page;
        std::string Pattern, Input, Match;
    } cases[] = {
        {65001, "\u043F\u0440\u0438\u0432\u0456\u0442", "\u041F\u0420\u0418\u0412\u0406\u0422!", "\u041F\u0420\u0418\u0412\u0406\u0422"},
        {65001, "\\w+", "Gr\u00F6\u00DFe", "Gr\u00F6\u00DFe"},
        {65001, "\\w+", "\u03BC\u03AD\u03B3\u03B5\u03B8\u03BF\u03C2 x", "\u03BC\u03AD\u03B3\u03B5\u03B8\u03BF\u03C2"},
        {65001, "^.{3}$", "\u65E5\u672C\u8A9E", "\u65E5\u672C\u8A9E"},
        {65001, "r\xE9ponse", "R\u00C9PONSE", "R\u00C9PONSE"}, // a Windows-1252 pattern of the user's lists
        {1251, "\xEF\xF0\xE8\xE2\xB3\xF2", "\xCF\xD0\xC8\xC2\xB2\xD2", "\xCF\xD0\xC8\xC2\xB2\xD2"},
        {1251, "\\w+", "\xEA\xE8\xBF\xE2 x", "\xEA\xE8\xBF\xE2"},
        {1253, "\xE1\xE8\xDE\xED\xE1", "\xC1\xC8\xC7\xCD\xC1", ""}, // the accent is no case
        {1253, "\xE1\xE8\xE7\xED\xE1", "\xC1\xC8\xC7\xCD\xC1", "\xC1\xC8\xC7\xCD\xC1"},
    };
    for (const auto& c : cases) {
        TRegExpr r;
        r.SetModifierI(true);
        r.SetCodePage(c.Page);
        r.SetExpression(c.Pattern);
        EXPECT_EQ(r.Exec(c.Input), !c.Match.empty()) << c.Page << " " << c.Pattern;
        if (!c.Match.empty())
            EXPECT_EQ(r.Match(0), c.Match) << c.Page << " " << c.Pattern;
    }
}

// Empty matches move on by a whole character, and a text that is not UTF-8 is no error.
TEST(RegExprCodePage, Utf8MatchesNeverSplitACharacter) {
    // x* matches empty at each character boundary, so Replace puts the dashes around whole
    // multibyte characters and every Split piece must be well-formed. The input with bytes that
    // are not UTF-8 still matches, and MatchPos counts bytes: a, the two odd bytes and the space
    // put b at 5.
    TRegExpr r;
    r.SetCodePage(CpUtf8);
    r.SetExpression("x*");
    EXPECT_EQ(r.Replace("\u00E9\u65E5", "-"), "-\u00E9-\u65E5-");
    std::vector<std::string> pieces;
    r.SetExpression("x?");
    r.Split("\u041F\u0438", pieces);
    for (const std::string& piece : pieces)
        EXPECT_TRUE(IsWellFormedUtf8(piece)) << testing::PrintToString(piece);
    r.SetExpression("b");
    EXPECT_TRUE(r.Exec("a\xE9\xFF b"));
    EXPECT_EQ(r.MatchPos(0), 5u);
}
