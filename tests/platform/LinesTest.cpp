/*
 * Tests of splitting and joining lines, trimming, and loading and saving text files. SplitLines
 * treats CR, LF and CRLF each as one line end, and LinesText puts CRLF after every line, so a list
 * survives the trip through text. A save replaces the whole file, keeps its mode and leaves
 * nothing else in the folder. A save that fails leaves the old file as it was.
 */
#include "platform/Lines.h"

#include "tests/support/FileSupport.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

} // namespace

TEST(Lines, SplitAtEveryLineEnd) {
    // A line end at the very end of the text starts no further line. "a\r\n" is one line, while
    // "\r\n" is one empty line.
    const std::pair<std::string, TStrings> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\nb\r\r\n", {"a", "", "b", ""}},
        {"a\n\r", {"a", ""}}, // LF CR is two line ends
        {" x \r\n\r\n", {" x ", ""}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(SplitLines(text), lines) << testing::PrintToString(text);
}

TEST(Lines, TextHasCrLfAfterEveryLine) {
    EXPECT_EQ(LinesText({}), "");
    // An empty line still gets its CRLF, so {""} and {} give different text.
    EXPECT_EQ(LinesText({""}), "\r\n");
    EXPECT_EQ(LinesText({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(SplitLines(LinesText({"a", "", "b"})), (TStrings{"a", "", "b"}));
}

TEST(Lines, TrimRemovesCodesUpTo32Only) {
    // The length is given because the string starts with NUL, which would end a plain C string at
    // once.
    const std::string controls = std::string("\0\x01\t\r\n \x1f", 7);
    const std::string text = controls + "a b" + controls;
    EXPECT_EQ(Trim(text), "a b");
    EXPECT_EQ(TrimLeft(text), "a b" + controls);
    EXPECT_EQ(TrimRight(text), controls + "a b");
    // Trim removes bytes 0 to 32 only, so 0xA0 stays here and 0x7F keeps " \x7f " from being
    // blank.
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0"); // a no-break space is a character of the text
    EXPECT_EQ(Trim(controls), "");
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank(controls));
    EXPECT_FALSE(IsBlank(" \x7f "));
    EXPECT_FALSE(IsBlank("\xA0"));
}

TEST(Lines, LoadStopsAtNulAndMissingFileIsEmpty) {
    TTempFolder dir;
    // The explicit length keeps the bytes after the NUL in the file, and loading still ends at
    // "three".
    WriteFile(dir / "list.txt", std::string("one\ntwo\r\nthree\0four\r\n", 22));
    EXPECT_EQ(LoadLinesFromFile(dir / "list.txt"), (TStrings{"one", "two", "three"}));
    EXPECT_EQ(LoadLinesFromFile(dir / "missing.txt"), TStrings{});
}

TEST(Lines, ANewFileTakesTheUmaskWhichStaysAsItWas) {
    TTempFolder dir;
    // 0640 is what 0666 becomes under umask 027.
    const mode_t old = ::umask(027);
    SaveTextToFile(dir / "new.txt", "text");
    // umask returns the mask it replaces, so this shows the save left 027 in place.
    const mode_t after = ::umask(old);
    EXPECT_EQ(after, 027u);
    EXPECT_EQ(std::filesystem::status(dir / "new.txt").permissions(), std::filesystem::perms(0640));
}

TEST(Lines, SaveReplacesTheFileAndKeepsItsMode) {
    TTempFolder dir;
    auto file = dir / "list.txt";
    // The old contents are longer than the new, so a tail left by writing over the old file in
    // place would show.
    WriteFile(file, "old contents that are longer than the new ones\n");
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    SaveLinesToFile(file, {"a", "", "b"});
    EXPECT_EQ(ReadFile(file), "a\r\n\r\nb\r\n");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
    SaveLinesToFile(file, {});
    EXPECT_EQ(ReadFile(file), "");
    // SaveTextToFile writes the text as given, with no change of LF to CRLF.
    SaveTextToFile(file, "raw\ntext");
    EXPECT_EQ(ReadFile(file), "raw\ntext");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Lines, SaveIntoMissingFolderFailsWithCannotCreate) {
    TTempFolder dir;
    auto file = dir / "no" / "list.txt";
    try {
        SaveLinesToFile(file, {"a"});
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + file.string() + ": No such file or directory");
    }
}

TEST(Lines, FailedWriteKeepsTheOldFile) {
    TTempFolder dir;
    auto file = dir / "list.txt";
    WriteFile(file, "old\r\n");
    // A file size limit makes the write fail part way, as a full disk would.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 100 lines of 24 characters plus CRLF make 2600 bytes, far past the 16 allowed.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        SaveLinesToFile(file, TStrings(100, "a line that does not fit"));
    } catch (const EFileError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // Said with the system's reason, as "No space left on device" for a full disk.
    EXPECT_EQ(message, "Unable to write to " + file.string() + ": File too large");
    EXPECT_EQ(ReadFile(file), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
