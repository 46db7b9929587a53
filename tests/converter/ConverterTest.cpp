// The converter program: output names, list lines, and the built brasko run on list files.
#include "converter/Converter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestFiles.h"
#include "tests/platform/NonRegularFiles.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A dot counts only in the name part after the last '\\', '/' or drive colon: "C:\\a.b\\image"
// gains ".jpg", while ".ppm" is itself the extension and becomes ".jpg".
TEST(Converter, JPEGFileNameReplacesTheExtensionOfTheFileNameOnly) {
    struct {
        const char* Image;
        const char* JPEG;
    } cases[] = {{"C:\\Out\\photo.ppm", "C:\\Out\\photo.jpg"},
                 {"C:\\a.b\\image", "C:\\a.b\\image.jpg"},
                 {"/tmp/a.b/image", "/tmp/a.b/image.jpg"},
                 {"C:\\a.b/c\\image.PBM", "C:\\a.b/c\\image.jpg"},
                 {"D:x.y", "D:x.jpg"},
                 {"D:image", "D:image.jpg"},
                 {"archive.tar.ppm", "archive.tar.jpg"},
                 {"dot.", "dot.jpg"},
                 {".ppm", ".jpg"},
                 {"image.jpg", "image.jpg"},
                 {" spaced .ppm ", " spaced .jpg"}};
    // The last case keeps its leading space, and its trailing space goes with the replaced
    // extension ".ppm ".
    for (const auto& c : cases)
        EXPECT_EQ(JPEGFileName(c.Image), c.JPEG) << c.Image;
}

// A terminator at the end adds no empty line, so "a\r\n" gives one line, while in "b\r\r" the
// second CR ends an empty line. A NUL byte ends the text, so nothing after "b" is read. Spaces and
// tabs stay in the line.
TEST(Converter, ListLinesEndAtCrLfLfOrCr) {
    using L = std::vector<std::string>;
    struct {
        std::string Text;
        L Lines;
    } cases[] = {{"", {}},
                 {"a", {"a"}},
                 {"a\r\n", {"a"}},
                 {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                 {"a\n\r\nb\r\r", {"a", "", "b", ""}},
                 {"\n", {""}},
                 {" a \t\r\n", {" a \t"}},
                 {std::string("a\nb\0c\nd", 7), {"a", "b"}}};
    for (const auto& c : cases)
        EXPECT_EQ(SplitListLines(c.Text), c.Lines);
}

// Each test gets a fresh temporary folder, and Image and Run build their files inside it.
class Brasko : public ::testing::Test {
protected:
    // Writes bytes under name, creating its folders, and returns the full path. The default is a
    // 1x1 binary PPM whose one pixel is RGB 0x10, 0x20, 0x30.
    std::string Image(const std::string& name, const std::string& bytes = "P6 1 1 255 \x10\x20\x30") {
        std::filesystem::create_directories(std::filesystem::path(Folder / name).parent_path());
        WriteFile(Folder / name, bytes);
        return Folder / name;
    }
    // The list always goes to list.txt, which is brasko's only argument.
    TRunResult Run(const std::string& list) {
        WriteFile(Folder / "list.txt", list);
        return RunProgram(BraskoPath(), {Folder / "list.txt"});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Folder.Path() / name); }
    TTempFolder Folder;
};

// Without a list argument, brasko prints nothing and exits 0.
TEST_F(Brasko, WithoutArgumentPrintsNothing) {
    TRunResult result = RunProgram(BraskoPath(), {});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "");
}

TEST_F(Brasko, MissingListFileIsReported) {
    // A missing path and a folder get the same message and exit 0. The second argument plays no
    // part.
    for (std::string list : {(Folder / "none.txt").string(), Folder.Path().string()}) {
        TRunResult result = RunProgram(BraskoPath(), {list, "ignored"});
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Output, "File " + list + " was not found.\r\n");
    }
}

TEST_F(Brasko, EmptyListPrintsNothing) {
    TRunResult result = Run("");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "");
}

TEST_F(Brasko, ConvertsEachImageBesideItInListOrder) {
    std::string first = Image("one/photo.ppm");
    // The capitalised PBM extension is accepted. The P4 row of 8 bits gives a JPEG 8 pixels wide
    // with 3 components.
    std::string second = Image("two.b/image.PBM", "P4 8 1 \x0F");
    std::string third = Image("two.b/gray.pgm", "P5 1 1 255 \x80");
    // This older image.jpg must be replaced by the conversion.
    WriteFile(Folder / "two.b/image.jpg", "an older file of the same name");
    // Lines end in CRLF, LF or the end of the text. Each converted path is echoed with CRLF, in
    // list order.
    TRunResult result = Run(first + "\r\n" + second + "\n" + third);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, first + "\r\n" + second + "\r\n" + third + "\r\n");
    TDecodedJPEG photo = DecodeJPEG(Folder / "one/photo.jpg");
    ASSERT_EQ(photo.RGB.size(), 3u);
    // JPEG is lossy, so the channels are checked to within 2 of the source values.
    EXPECT_NEAR(photo.RGB[0], 0x10, 2);
    EXPECT_NEAR(photo.RGB[2], 0x30, 2);
    TDecodedJPEG image = DecodeJPEG(Folder / "two.b/image.jpg");
    EXPECT_EQ(image.Width, 8);
    EXPECT_EQ(image.Components, 3);
    EXPECT_TRUE(Exists("two.b/gray.jpg"));
}

TEST_F(Brasko, SkipsLinesWithoutAnImageOfTheirOwn) {
    // The rejected files must not get the image of the line before them.
    std::string good = Image("good.ppm"), later = Image("later.ppm");
    // notes.txt holds a valid header but lacks an image extension, so it is refused by type, not
    // by content.
    std::string text = Image("notes.txt", "P6 1 1 255 abc"), bad = Image("bad.ppm", "not a header");
    // 70000 pixels is over the 65500 limit named in the message.
    std::string wide = Image("wide.ppm", "P6 70000 1 255 abc");
    // The empty second line is counted, so lines are numbered from 1 including blanks. Skipped
    // lines do not end the run, which exits 0.
    TRunResult result = Run(good + "\n\n" + text + "\n" + bad + "\n" + wide + "\n" + later + "\n");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, good + "\r\n" +                          //
                                 "Skipped line 2: it is empty.\r\n" + //
                                 "Skipped line 3: \"" + text +
                                 "\" is not of an image type this program reads.\r\n" + "Skipped line 4: \"" +
                                 bad + "\" does not have a valid Netpbm header.\r\n" + "Skipped line 5: \"" +
                                 wide + "\" cannot be written as JPEG: " +
                                 "Maximum supported image dimension is 65500 pixels\r\n" + later + "\r\n");
    EXPECT_TRUE(Exists("good.jpg"));
    EXPECT_TRUE(Exists("later.jpg"));
    EXPECT_FALSE(Exists("notes.jpg"));
    EXPECT_FALSE(Exists("bad.jpg"));
    EXPECT_FALSE(Exists("wide.jpg"));
}

TEST_F(Brasko, StopsAtAnImageThatCannotBeOpened) {
    std::string first = Image("first.ppm"), last = Image("last.ppm");
    // Unlike a skipped line, a file that cannot be opened stops the run with exit 1. last.ppm is
    // never converted, while first.jpg stays.
    TRunResult result = Run(first + "\n" + (Folder / "missing.ppm").string() + "\n" + last);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, first + "\r\nEFOpenError: Cannot open file \"" + (Folder / "missing.ppm").string() +
                                 "\". No such file or directory\r\n");
    EXPECT_TRUE(Exists("first.jpg"));
    EXPECT_FALSE(Exists("last.jpg"));
}

TEST_F(Brasko, StopsAtAJPEGFileThatCannotBeCreated) {
    std::string first = Image("first.ppm"), blocked = Image("blocked.ppm"), last = Image("last.ppm");
    // A folder at the JPEG's path makes its creation fail with "Is a directory".
    std::filesystem::create_directory(Folder.Path() / "blocked.jpg");
    TRunResult result = Run(first + "\n" + blocked + "\n" + last);
    EXPECT_EQ(result.ExitCode, 1);
    // Only the first path is echoed before the error; blocked.ppm is not.
    EXPECT_EQ(result.Output.substr(0, first.size() + 2), first + "\r\n");
    EXPECT_EQ(result.Output.substr(first.size() + 2),
              "EFCreateError: Cannot create file \"" + (Folder / "blocked.jpg").string() + "\". Is a directory\r\n");
    EXPECT_FALSE(Exists("last.jpg"));
}

// A FIFO or a device as the list file: refused as an image would be, not read without end.
TEST_F(Brasko, RefusesAListThatIsNotARegularFile) {
    for (const TNonRegularFile& special : MakeNonRegularFiles(Folder.Path(), "list", ".txt")) {
        SCOPED_TRACE(special.Kind);
        // The watch tells whether brasko waited on the FIFO, which it must not do.
        TFifoWatch watch(special.Path);
        TRunResult result = RunProgram(BraskoPath(), {special.Path.string()});
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Output,
                  "EFOpenError: Cannot open file \"" + special.Path.string() + "\". Not a regular file\r\n");
        EXPECT_FALSE(watch.Released()) << "brasko waited on the FIFO";
    }
}

// The JPEG file brasko replaces keeps its mode: a private picture stays private.
TEST_F(Brasko, ReplacedJPEGKeepsItsMode) {
    std::string image = Image("photo.ppm");
    WriteFile(Folder / "photo.jpg", "an older picture");
    ::chmod((Folder / "photo.jpg").c_str(), 0600);
    EXPECT_EQ(Run(image + "\n").ExitCode, 0);
    struct stat st {};
    ASSERT_EQ(::stat((Folder / "photo.jpg").c_str(), &st), 0);
    // Only the permission bits are compared, and the decoded width of 1 shows the file really
    // holds the new picture.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(DecodeJPEG(Folder / "photo.jpg").Width, 1);
}

// A run killed while it wrote leaves its temporary file; the next run into that folder removes
// it, and leaves the temporary files of running processes and other names alone.
TEST_F(Brasko, RemovesTemporaryFilesOfEndedRuns) {
    // A child that exits at once and is reaped leaves the pid of an ended process, which names the
    // stale file.
    pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string stale = ".brasko-" + std::to_string(ended) + "-3.tmp";
    // Pid 1 is always running, so its file must stay. The .orvane- prefix keeps the third file
    // alone even though its pid has ended.
    const std::string running = ".brasko-1-3.tmp", other = ".orvane-" + std::to_string(ended) + "-abcdef.tmp";
    for (const std::string& name : {stale, running, other})
        WriteFile(Folder / name, "partial");
    std::string image = Image("photo.ppm");
    EXPECT_EQ(Run(image + "\n").ExitCode, 0);
    EXPECT_FALSE(Exists(stale));
    EXPECT_TRUE(Exists(running));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists("photo.jpg"));
}

} // namespace
