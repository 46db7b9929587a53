/*
 * Tests the text areas of a question (choice, description, explanation, answer), each built by
 * TextAreaTest::Make from source lines, the fixture's Settings and one shared TRegExpr. The checks
 * cover cleaned lines, prefixes, answer-line acceptance, text export, search, rendering into a
 * TRichDocument and adding to a tree. Settings are read when an area is built, so each test
 * changes them before calling Make. RenderTest adds a TWorkFolder, which points temp at a fresh
 * folder and whose SetUp copies a fixture JPEG into the private work folder, so that picture
 * markers can resolve there. Outline flattens a rendered document into strings for comparison.
 */
#include "model/TextArea.h"

#include "WorkFolder.h"
#include "model/Answer.h"
#include "model/Choice.h"
#include "model/Description.h"
#include "model/Explanation.h"
#include "platform/RegExpr.h"
#include "platform/RichDocument.h"
#include "settings/FormatterSettings.h"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The width 3 and height 2 in the tag are what RenderTest later reads back as the picture's Width
// and Height.
std::string Marker(const std::string& src) {
    return "<img src=\"" + src + "\" width=\"3\" height=\"2\">";
}

// A text item, or "<picture NAME>" / "<table>", per paragraph.
std::vector<std::vector<std::string>> Outline(const TRichDocument& document) {
    // One inner vector per paragraph: bold text is wrapped in asterisks, so a bold prefix "A. "
    // reads "*A. *", a picture shows by file name only, and any other item counts as a table.
    std::vector<std::vector<std::string>> outline;
    for (const TParagraph& paragraph : document.Paragraphs()) {
        auto& items = outline.emplace_back();
        for (const TItem& item : paragraph.Items) {
            if (const auto* text = std::get_if<TTextItem>(&item))
                items.push_back(text->Style == TextStyleBold ? "*" + text->Text + "*" : text->Text);
            else if (const auto* picture = std::get_if<TPicture>(&item))
                items.push_back("<picture " + picture->File.filename().string() + ">");
            else
                items.push_back("<table>");
        }
    }
    return outline;
}

class TextAreaTest : public ::testing::Test {
protected:
    // Case-insensitive matching is the default that the Find test expects to find restored after a
    // match-case search. Smart line breaks are off so that source lines stay apart, except in the
    // test that turns them on.
    TextAreaTest() {
        RegExpr.SetModifierI(true);
        Settings.SmartLineBreakRemove = false;
    }
    // Calls the static Create of each area class. It throws from here when a custom pattern does
    // not compile, so no area exists afterwards.
    template <class T> std::unique_ptr<T> Make(TStrings source, int maxLineLength = 80) {
        return T::Create(source, Settings, RegExpr, maxLineLength);
    }

    TRegExpr RegExpr;
    TFormatterSettings Settings;
};

TEST_F(TextAreaTest, ChoiceCutsOnlyItsLeadingMarker) {
    struct {
        TStrings Source, Lines;
    } cases[] = {
        {{"  C.  Paris", "and Lyon"}, {"Paris", "and Lyon"}},
        {{"c. lower case"}, {"lower case"}},
        {{"B. A. nested", "", "  after a blank  "}, {"A. nested", "after a blank"}},
        {{"A. choice", "12"}, {"choice", "12"}}, // a choice's lines were cleaned by its question
    };
    // Only the first marker goes: "B. A. nested" keeps "A. nested". Blank lines and the spaces at
    // either end of a line are dropped.
    for (const auto& c : cases)
        EXPECT_EQ(Make<TChoice>(c.Source)->Lines(), c.Lines) << c.Source[0];

    // The custom pattern is used in place of the default, so "(b) " is cut as a marker.
    Settings.UseCustomAnswerChoiceRegExpr = true;
    Settings.CustomAnswerChoiceRegExpr = "^\\(\\w\\) ";
    EXPECT_EQ(Make<TChoice>({"(b) custom"})->Lines(), TStrings{"custom"});
}

TEST_F(TextAreaTest, ChoicePrefixFollowsIndexWhileShown) {
    auto choice = Make<TChoice>({"A. x"});
    EXPECT_EQ(choice->GetPrefix(), "A. ");
    choice->SetIndex(1);
    EXPECT_EQ(choice->GetPrefix(), "B. ");
    // The letter is 'A' plus the index: index 1 gives 'B', and index 26 gives '[' with no wrap
    // back to 'A'.
    choice->SetIndex(26);
    EXPECT_EQ(choice->GetPrefix(), "[. ");
    choice->SetShowPrefix(false);
    EXPECT_EQ(choice->GetPrefix(), "");
}

TEST_F(TextAreaTest, NormalizeTrimsLinesAndCollapsesBlankRuns) {
    struct {
        bool RemoveLeadingSpaces;
        TStrings Source, Lines;
    } cases[] = {
        {false, {"  word  ", "next  "}, {"word  ", "next"}},
        {true, {"  word  ", "next  "}, {"word", "next"}},
        {true, {"", " ", "a", "", "", "", "b", "", ""}, {"a", "", "b"}},
        {true, {"", "  ", "\t"}, {}},
        {false, {" \t", "  one  ", " ", "two  ", "", "\x01"}, {"one  ", "", "two"}},
        {true, {"x\r\n y", "", "z"}, {"x", "y", "", "z"}},
    };
    // The same Settings object changes per case, and each Make reads its current value.
    for (const auto& c : cases) {
        Settings.RemoveLeadingSpaces = c.RemoveLeadingSpaces;
        EXPECT_EQ(Make<TDescription>(c.Source)->Lines(), c.Lines);
    }
}

TEST_F(TextAreaTest, SmartLineBreakRemovalJoinsLinesOfAnArea) {
    Settings.SmartLineBreakRemove = true;
    // 40 is passed as maxLineLength, the width the joining is judged by; the first line is 36
    // characters long.
    auto explanation = Make<TExplanation>({"This explanation line is long enough", "to go on here."}, 40);
    EXPECT_EQ(explanation->Lines(), TStrings{"This explanation line is long enough to go on here."});
}

TEST_F(TextAreaTest, SourceTextIsTheTrimmedSourceBeforeCleaning) {
    // Blank lines at either end are dropped from both. The number-only line "12" stays in
    // SourceText but is cleaned out of Lines, as are the trailing spaces of "text  ".
    auto description = Make<TDescription>({"", "  text  ", "12", ""});
    EXPECT_EQ(description->SourceText(), (TStrings{"text  ", "12"}));
    EXPECT_EQ(description->Lines(), TStrings{"text"});
}

TEST_F(TextAreaTest, RunningTitlesStayInTheDescriptionOnlyWhenAsked) {
    // A fresh TFormatterSettings keeps running titles in descriptions, so only the explanation
    // loses "Exam Guide" until DontRemoveRunningTitlesInDescription is cleared.
    Settings.RemoveRunningTitles = true;
    Settings.RunningTitles = {"Exam Guide"};
    const TStrings source = {"text", "Exam Guide", "more"};
    EXPECT_EQ(Make<TDescription>(source)->Lines(), source);
    EXPECT_EQ(Make<TExplanation>(source)->Lines(), (TStrings{"text", "more"}));
    Settings.DontRemoveRunningTitlesInDescription = false;
    EXPECT_EQ(Make<TDescription>(source)->Lines(), (TStrings{"text", "more"}));
}

TEST_F(TextAreaTest, AnswerLineIsAcceptedWithFewerThanFiveLetters) {
    struct {
        std::string Line;
        bool Accepted;
    } cases[] = {
        {"Answer: A, C, D", true},
        {"Answer: ABCD", true},
        {"Answer: ABCDE", false},
        {"Answer: see the explanation", false},
        {"", true},
        {"ANSWERS: a b c d", true},
    };
    // A static check that needs no area. Five letters and prose are refused, while an empty line
    // is accepted.
    for (const auto& c : cases)
        EXPECT_EQ(TAnswer::IsAnswerLine(c.Line, RegExpr, Settings), c.Accepted) << c.Line;
}

TEST_F(TextAreaTest, AnswerKeepsItsTextWithoutTheLabel) {
    EXPECT_EQ(Make<TAnswer>({"Answer: B, D"})->Lines(), TStrings{"B, D"});
    EXPECT_EQ(Make<TAnswer>({"ANSWERS:AC"})->Lines(), TStrings{"AC"});
    // A label followed by nothing but spaces leaves the answer incomplete.
    EXPECT_FALSE(Make<TAnswer>({"Answer:  "})->IsComplete());
    EXPECT_TRUE(Make<TAnswer>({"Answer: C"})->IsComplete());

    Settings.UseCustomCorrectAnswerRegExpr = true;
    Settings.CustomCorrectAnswerRegExpr = "^Correct:";
    EXPECT_EQ(Make<TAnswer>({"Correct: A"})->Lines(), TStrings{"A"});
}

// The pattern "(" does not compile, and ERegExpr leaves Make during construction.
TEST_F(TextAreaTest, InvalidCustomPatternRaisesOutOfConstruction) {
    Settings.UseCustomAnswerChoiceRegExpr = true;
    Settings.CustomAnswerChoiceRegExpr = "(";
    EXPECT_THROW(Make<TChoice>({"A. x"}), ERegExpr);
}

TEST_F(TextAreaTest, AppendTextWritesPrefixAndTrimmedText) {
    auto choice = Make<TChoice>({"A. text"});
    // Index 1 makes the exported prefix "B. " although the source wrote "A.".
    choice->SetIndex(1);
    std::unique_ptr<TTextArea> areas[] = {
        Make<TDescription>({"one", "two"}),
        std::move(choice),
        Make<TAnswer>({"Answer: B"}),
        Make<TAnswer>({}),
        Make<TExplanation>({}),
        Make<TExplanation>({"  "}),
    };
    TStrings lines;
    int counter = 7;
    for (auto& area : areas)
        area->AppendText(lines, counter);
    // A multi-line area is one entry joined by "\r\n". An empty answer still writes its label
    // "Answer: ", while empty explanations write "". None of these areas moves the counter from 7.
    EXPECT_EQ(lines, (TStrings{"one\r\ntwo", "B. text", "Answer: B", "Answer: ", "", ""}));
    EXPECT_EQ(counter, 7);
}

TEST_F(TextAreaTest, FindHonoursWholeWordAndMatchCase) {
    auto area = Make<TExplanation>({"a word is here", "Some Mixed Case", "dot a.b end"});
    struct {
        std::string Text;
        int Options;
        bool Found;
    } cases[] = {
        {"WORD", 0, true},
        {"WORD", soMatchCase, false},
        {"Mixed", soMatchCase, true},
        {"word", soWholeWord, true},
        {"wor", soWholeWord, false},
        {"Some", soWholeWord, true}, // at the start of a line
        {"Case", soWholeWord, true}, // at its end
        {"Cas", soWholeWord, false},
        {"a.b", soWholeWord, true},
        {"b end", soWholeWord, true},
        {"a.b", 0, true},
        {"a.c", 0, false},
        {"here a", 0, false}, // lines are searched one by one
        {"", 0, false},
    };
    // Dots and line ends count as word boundaries, so "a.b" and "Case" match as whole words. Text
    // spanning two lines, like "here a", is not found, and neither is an empty search.
    for (const auto& c : cases)
        EXPECT_EQ(area->Find(c.Text, c.Options), c.Found) << c.Text << " " << c.Options;
    EXPECT_TRUE(Make<TExplanation>({"word"})->Find("word", soWholeWord));
    EXPECT_FALSE(Make<TExplanation>({"words"})->Find("word", soWholeWord));
    EXPECT_TRUE(RegExpr.ModifierI()); // switched back on after a match-case search
}

class RenderTest : public TextAreaTest {
protected:
    // Folder is constructed before SetUp runs, so temp already points at the fresh root and the
    // 0700 work folder exists to receive the copy.
    void SetUp() override {
        fs::copy_file(fs::path(ORVANE_FIXTURES) / "model" / "picture.jpg", Folder.Work() / "present.jpg");
    }
    TWorkFolder Folder;
};

TEST_F(RenderTest, PrefixedAreaLeavesOutMissingPicturesAndSetsPicturesApart) {
    // The first line's picture is missing, so that line is left out and the bold prefix shares its
    // paragraph with "first". The present picture gets an empty paragraph on each side.
    auto choice = Make<TChoice>({"A. " + Marker("missing.jpg"), "first", Marker("present.jpg"), "after"});
    ASSERT_EQ(choice->Lines().size(), 4u);
    TRichDocument document;
    choice->Render(RegExpr, document, true);
    using O = std::vector<std::vector<std::string>>;
    EXPECT_EQ(Outline(document), (O{{"*A. *", "first"}, {""}, {"<picture present.jpg>"}, {""}, {"after"}}));

    // Paragraph 2 holds the picture. Its size comes from the marker's attributes, and Data holds
    // the whole file, as many bytes as on disk.
    const auto& picture = std::get<TPicture>(document.Paragraphs()[2].Items[0]);
    EXPECT_EQ(picture.Width, 3);
    EXPECT_EQ(picture.Height, 2);
    EXPECT_EQ(picture.VAlign, TVAlign::Baseline);
    ASSERT_TRUE(picture.Data);
    EXPECT_EQ(picture.Data->size(), fs::file_size(Folder.Work() / "present.jpg"));
}

TEST_F(RenderTest, PictureNextToBlankLinesAndWithoutPrefix) {
    Settings.RemoveLeadingSpaces = true;
    // A picture on the first line gets no empty paragraph above it. The one below it stands in for
    // the source's blank line, so only one blank appears. The missing picture at the end leaves
    // nothing, not even a blank.
    auto area = Make<TExplanation>({Marker("present.jpg"), "", "text", Marker("missing.jpg")});
    TRichDocument document;
    area->Render(RegExpr, document, false);
    using O = std::vector<std::vector<std::string>>;
    EXPECT_EQ(Outline(document), (O{{"<picture present.jpg>"}, {""}, {"text"}}));

    auto answer = Make<TAnswer>({"Answer: B"});
    TRichDocument plain;
    // The answer renders its label as a separate item ahead of its text.
    answer->Render(RegExpr, plain, false);
    EXPECT_EQ(Outline(plain), (O{{"Answer: ", "B"}}));
}

TEST_F(RenderTest, PictureThatIsNoJpegRaises) {
    WriteFile(Folder.Work() / "broken.jpg", "not a picture");
    auto area = Make<TExplanation>({"text", Marker("broken.jpg")});
    TRichDocument document;
    // A file that exists but is no JPEG raises, unlike a missing one, which is only left out.
    EXPECT_THROW(area->Render(RegExpr, document, true), EInvalidPicture);
}

TEST_F(RenderTest, PictureNameCannotLeaveTheWorkFolder) {
    // Files beside and above the work folder: reading the broken one would raise, and the good
    // one would show up as a picture.
    WriteFile(Folder.Root() / "secret.jpg", "private key material");
    fs::copy_file(Folder.Work() / "present.jpg", Folder.Root() / "outside.jpg");
    fs::create_directory(Folder.Work() / "sub");
    fs::copy_file(Folder.Work() / "present.jpg", Folder.Work() / "sub" / "nested.jpg");
    // Every name here is left out, including "sub/nested.jpg", which stays inside the work folder:
    // only a bare file name directly in the work folder resolves.
    const std::string names[] = {
        "../secret.jpg",
        "../outside.jpg",
        "..\\outside.jpg",
        (Folder.Root() / "secret.jpg").string(),
        (Folder.Root() / "outside.jpg").string(),
        "sub/nested.jpg",
        "sub/../../outside.jpg",
        "..",
        ".",
        "C:outside.jpg",
        "sub", // a folder of that name is no picture: left out like a missing one
    };
    for (const std::string& name : names) {
        auto area = Make<TExplanation>({"before", Marker(name), "after"});
        TRichDocument document;
        // secret.jpg is no JPEG, so no exception shows it was never read; the outline shows
        // outside.jpg was not shown either.
        ASSERT_NO_THROW(area->Render(RegExpr, document, true)) << name;
        using O = std::vector<std::vector<std::string>>;
        EXPECT_EQ(Outline(document), (O{{"before"}, {"after"}})) << name;
    }
    // A bare name resolves to the work folder under the temp root that TWorkFolder set.
    EXPECT_TRUE(PictureFile("present.jpg") == Folder.Work() / "present.jpg");
}

// Two pictures side by side are one line with two markers: the rich text shows both, in their
// order, with the text beside them, as the text export keeps them all.
TEST_F(RenderTest, EveryPictureOfALineIsShown) {
    // A second real picture, so two present markers can share a line.
    fs::copy_file(Folder.Work() / "present.jpg", Folder.Work() / "second.jpg");
    using O = std::vector<std::vector<std::string>>;
    const struct {
        std::string Line;
        O Expected;
    } cases[] = {
        {Marker("present.jpg") + Marker("second.jpg"), O{{"<picture present.jpg>", "<picture second.jpg>"}}},
        {Marker("present.jpg") + "  " + Marker("missing.jpg") + Marker("second.jpg"),
         O{{"<picture present.jpg>", "<picture second.jpg>"}}},
        {"Exhibit: " + Marker("second.jpg") + "and " + Marker("present.jpg") + " below",
         O{{"Exhibit: ", "<picture second.jpg>", "and ", "<picture present.jpg>", "below"}}},
        {"text " + Marker("missing.jpg") + Marker("missing.jpg"), O{}}, // no picture there: left out
    };
    // Spaces between markers and the missing picture between them vanish, and text around markers
    // keeps its order, trimmed. A line whose markers all miss is left out whole, its text "text "
    // included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        auto area = Make<TExplanation>({c.Line});
        TRichDocument document;
        area->Render(RegExpr, document, false);
        EXPECT_EQ(Outline(document), c.Expected);
    }
}

// A work folder that others may enter, or that is not the user's, may hold anyone's pictures:
// a text dump's markers must not bring them into the views and the RTF file.
TEST_F(RenderTest, PicturesComeOnlyFromAPrivateWorkFolder) {
    auto area = Make<TExplanation>({"before", Marker("present.jpg"), "after"});
    using O = std::vector<std::vector<std::string>>;
    ::chmod(Folder.Work().c_str(), 0777);
    TRichDocument open;
    area->Render(RegExpr, open, false);
    EXPECT_EQ(Outline(open), (O{{"before"}, {"after"}}));

    ::chmod(Folder.Work().c_str(), 0700);
    if (::geteuid() == 0) {
        // Only root can hand the folder to uid 65534, so this branch runs only as root. Ownership
        // goes back to 0 before the final render, which needs the folder to be the user's again.
        ASSERT_EQ(::chown(Folder.Work().c_str(), 65534, 65534), 0);
        TRichDocument foreign;
        area->Render(RegExpr, foreign, false);
        EXPECT_EQ(Outline(foreign), (O{{"before"}, {"after"}}));
        ASSERT_EQ(::chown(Folder.Work().c_str(), 0, 0), 0);
    }
    // Mode 0700 and the user's own folder again, so the picture shows, set apart by empty
    // paragraphs.
    TRichDocument own;
    area->Render(RegExpr, own, false);
    EXPECT_EQ(Outline(own), (O{{"before"}, {""}, {"<picture present.jpg>"}, {""}, {"after"}}));
}

// An in-memory tree, enough to see what an area adds.
class TFakeTree : public IExamTree {
public:
    // Each node handle is the TEntry itself. Entries holds them through unique_ptr, so a handle
    // stays valid as the vector grows.
    struct TEntry : TExamTreeNode {
        TEntry(TNode parent, std::string caption, TTextArea* data)
            : Parent(parent), Caption(std::move(caption)), Data(data) {}
        TNode Parent;
        std::string Caption;
        TTextArea* Data;
    };
    TNode AddNode(TNode parent, const std::string& caption, TTextArea* data) override {
        Entries.push_back(std::make_unique<TEntry>(parent, caption, data));
        return Entries.back().get();
    }
    void Expand(TNode) override {}
    void Select(TNode node) override { FSelected = node; }
    TNode Selected() const override { return FSelected; }
    // The static_cast takes for granted that the node came from this tree's AddNode.
    TTextArea* Data(TNode node) const override { return static_cast<TEntry*>(node)->Data; }
    TNode Parent(TNode node) const override { return static_cast<TEntry*>(node)->Parent; }
    // Every node reports index 0; AddToTree's test does not look at positions.
    int Index(TNode) const override { return 0; }

    std::vector<std::unique_ptr<TEntry>> Entries;

private:
    TNode FSelected = nullptr;
};

TEST_F(TextAreaTest, AddToTreeStoresTheNode) {
    TFakeTree tree;
    auto root = tree.AddNode(nullptr, "Exam", nullptr);
    auto area = Make<TExplanation>({"x"});
    // The handle AddNode returns is the one the area keeps as Node(), with the area stored as the
    // node's data under the given parent.
    auto node = area->AddToTree(tree, root);
    EXPECT_EQ(area->Node(), node);
    EXPECT_EQ(tree.Data(node), area.get());
    EXPECT_EQ(tree.Parent(node), root);
}

} // namespace
