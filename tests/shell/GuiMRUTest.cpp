// The recently-used files list: mru.ini, the five entries, the File menu, the clicks.
#include "QtTestSupport.h"

#include "platform/IniFile.h"
#include "platform/Lines.h"
#include "shell/QtMRUFileList.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own mru.ini path in a fresh temporary folder, read back line by line.
class MRUFileListTest : public ::testing::Test {
protected:
    fs::path Ini() const { return FFolder.Path() / "mru.ini"; }
    TStrings IniLines() const { return LoadLinesFromFile(Ini()); }

    TTempFolder FFolder;
};

std::vector<fs::path> Paths(std::initializer_list<const char*> names) {
    std::vector<fs::path> paths;
    for (const char* name : names)
        paths.emplace_back(name);
    return paths;
}

} // namespace

TEST_F(MRUFileListTest, SixAddsKeepFiveAndNamesAreComparedWithoutCase) {
    {
        // The inner scope ends the list's life, so its destructor writes the file before the lines
        // are read.
        TMRUFileList list;
        list.SetFileName(Ini());
        for (const char* name : {"/e/1.txt", "/e/2.pdf", "/e/3.txt", "/e/4.txt", "/e/5.txt", "/e/6.txt"})
            list.AddItem(name);
        EXPECT_EQ(list.Items(), Paths({"/e/6.txt", "/e/5.txt", "/e/4.txt", "/e/3.txt", "/e/2.pdf"}));
        list.AddItem("/E/2.PDF"); // the same file: moves to the top
        EXPECT_EQ(list.Items(), Paths({"/E/2.PDF", "/e/6.txt", "/e/5.txt", "/e/4.txt", "/e/3.txt"}));
    }
    // Written when the list goes, most recent first.
    EXPECT_EQ(IniLines(), (TStrings{"[files]", "F0=/E/2.PDF", "F1=/e/6.txt", "F2=/e/5.txt", "F3=/e/4.txt",
                                    "F4=/e/3.txt"}));
}

TEST_F(MRUFileListTest, ReadsTheLinesInTheirOrderAndRewritesOnlyItsSection) {
    // F keys are read in the order their lines appear, not by their numbers, and the other section
    // must survive the rewrite.
    SaveLinesToFile(Ini(), {"[other]", "keep=1", "[files]", "F3=/a/three.txt", "F0=/a/zero.txt",
                            "F9=/a/nine.txt", "F1=/a/one.txt", "F2=/a/two.txt", "F7=/a/seven.txt"});
    {
        TMRUFileList list;
        list.SetFileName(Ini());
        // More than five are shown as they are until the next add.
        EXPECT_EQ(list.Items(), Paths({"/a/three.txt", "/a/zero.txt", "/a/nine.txt", "/a/one.txt",
                                       "/a/two.txt", "/a/seven.txt"}));
        // The add trims the list to five: the new name and the first four read, which are three,
        // zero, nine and one. Two and seven drop, so F4 is one.
        list.AddItem("/a/new.txt");
        EXPECT_EQ(list.Items().size(), 5u);
    }
    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("other", "keep", ""), "1");
    EXPECT_EQ(ini.ReadSection("files"), (std::vector<std::string>{"F0", "F1", "F2", "F3", "F4"}));
    EXPECT_EQ(ini.ReadString("files", "F0", ""), "/a/new.txt");
    EXPECT_EQ(ini.ReadString("files", "F4", ""), "/a/one.txt");
}

TEST_F(MRUFileListTest, EntriesStandBeforeTheSeparatorAboveExitWithShortCaptions) {
    // A File-like menu; the entries must go after the separator that stands above Exit.
    QMenu menu;
    for (const char* text : {"Import", "Save As", "Close", "-", "Refresh", "-", "Settings", "-", "Exit"})
        text[0] == '-' ? menu.addSeparator() : menu.addAction(text);
    QAction* exitAction = menu.actions().back();
    TMRUFileList list;
    list.AttachToMenu(&menu, exitAction);
    EXPECT_EQ(menu.actions().size(), 9); // nothing while the list is empty

    const std::string longPath =
        "/home/user/documents/exams/linux/administration/2024/spring/practice & test.txt";
    // Two adds give 12 actions: the two entries plus one new separator between them and Exit, with
    // the existing separator staying above them.
    list.AddItem("/tmp/short.txt");
    list.AddItem(longPath);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 12);
    EXPECT_EQ(actions[6]->text(), "Settings");
    EXPECT_TRUE(actions[7]->isSeparator());
    EXPECT_EQ(actions[8], list.Actions()[0]);
    EXPECT_EQ(actions[9], list.Actions()[1]);
    EXPECT_TRUE(actions[10]->isSeparator());
    EXPECT_EQ(actions[11], exitAction);

    // Entries are numbered from &1 in recency order, so the newer long path is first.
    EXPECT_EQ(actions[9]->text(), "&2 /tmp/short.txt");
    const QString caption = actions[8]->text();
    // The long path is shortened to /.../ and its tail, and its & is doubled so that Qt shows it
    // rather than taking it as an Alt letter. Stripping "&1 " and undoing the doubling gives the
    // shown text, whose width must fit CaptionWidth.
    EXPECT_TRUE(caption.startsWith("&1 /.../")) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith("practice && test.txt")) << caption.toStdString();
    QString shown = caption.mid(3);
    shown.replace("&&", "&");
    EXPECT_LE(QFontMetrics(menu.font()).horizontalAdvance(shown), TMRUFileList::CaptionWidth);

    list.RemoveItem("/TMP/SHORT.TXT"); // another file where letter case counts
    EXPECT_EQ(menu.actions().size(), 12);
    // Removing the last entry also removes the separator the list added, returning the menu to its
    // original 9 actions.
    list.RemoveItem("/tmp/short.txt");
    list.RemoveItem(longPath);
    EXPECT_EQ(menu.actions().size(), 9);
}

// SetIgnoreClicks gates the entries: while it returns true, a click neither calls the handler nor
// changes the list.
TEST_F(MRUFileListTest, AClickWhileBusyIsIgnoredAndKeepsTheEntry) {
    QMenu menu;
    QAction* exitAction = menu.addAction("Exit");
    TMRUFileList list;
    list.AttachToMenu(&menu, exitAction);
    list.AddItem("/x/first.txt");
    list.AddItem("/x/second.txt");
    bool busy = true;
    std::vector<fs::path> opened;
    list.SetIgnoreClicks([&] { return busy; });
    list.SetOnClick([&](const fs::path& file) {
        opened.push_back(file);
        list.AddItem(file); // what a successful import does
    });

    // Actions()[1] is the second entry, /x/first.txt.
    list.Actions()[1]->trigger();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(list.Items(), Paths({"/x/second.txt", "/x/first.txt"}));

    busy = false;
    // A handled click removes the entry before calling OnClick. The handler's AddItem then leaves
    // first.txt on top with second.txt still below it, and the rebuilt Actions()[0] shows it.
    list.Actions()[1]->trigger();
    EXPECT_EQ(opened, Paths({"/x/first.txt"}));
    EXPECT_EQ(list.Items(), Paths({"/x/first.txt", "/x/second.txt"}));
    EXPECT_EQ(list.Actions()[0]->text(), "&1 /x/first.txt");

    // Without an import that adds it back (a failed one) the entry is gone.
    list.SetOnClick([&](const fs::path& file) { opened.push_back(file); });
    list.Actions()[0]->trigger();
    EXPECT_EQ(list.Items(), Paths({"/x/second.txt"}));
}
