// Reading and replacing files as hostile folders offer them: FIFOs and devices in the place of
// a file, read-only targets, links planted in shared folders, temporary files a killed run left,
// and names as long as the file system allows.
#include "platform/FileAccess.h"

#include "platform/IniFile.h"
#include "platform/Lines.h"
#include "platform/TempFiles.h"
#include "tests/platform/NonRegularFiles.h"
#include "tests/support/FileSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The message of the EFileError that f raises, or "" when it raises none.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EFileError& e) {
        return e.what();
    }
    return "";
}

// The id of a process that has ended and been waited for.
pid_t EndedProcess() {
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

// A FIFO would keep a reader waiting for a writer; a device such as /dev/zero would feed it
// without end. Every reader of the user's files refuses both at once.
TEST(FileAccess, ReadersRefuseWhatIsNotARegularFile) {
    TTempFolder temp;
    const std::pair<const char*, std::function<void(const fs::path&)>> readers[] = {
        {"ReadRegularFile", [](const fs::path& f) { ReadRegularFile(f); }},
        {"list file", [](const fs::path& f) { LoadLinesFromFile(f); }},
        {"INI file", [](const fs::path& f) { TIniFile ini(f); }},
    };
    for (const TNonRegularFile& special : MakeNonRegularFiles(temp.Path(), "input")) {
        for (const auto& [name, read] : readers) {
            SCOPED_TRACE(std::string(name) + " on a " + special.Kind);
            TFifoWatch watch(special.Path);
            const std::string error = ErrorOf([&] { read(special.Path); });
            EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
            EXPECT_NE(error.find(special.Path.string()), std::string::npos) << error;
            EXPECT_FALSE(watch.Released()) << "the reader waited on the FIFO";
        }
    }
}

// A save replaces the file by renaming over it, which the file's own mode does not stop: the
// mode is asked first. A link in a sticky, world-writable folder is followed only when the user
// or the folder's owner made it.
TEST(FileAccess, SaveRefusesReadOnlyTargetsAndPlantedLinks) {
    TTempFolder temp;
    WriteFile(temp / "read-only.txt", "keep");
    ::chmod((temp / "read-only.txt").c_str(), 0444);
    EXPECT_NE(ErrorOf([&] { SaveTextToFile(temp / "read-only.txt", "new"); }).find("read-only"),
              std::string::npos);
    EXPECT_EQ(ReadFile(temp / "read-only.txt"), "keep");

    // The user's own link in a shared folder still leads to its file.
    const fs::path shared = temp / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    WriteFile(temp / "mine.txt", "old");
    fs::create_symlink(temp / "mine.txt", shared / "my-link.txt");
    SaveTextToFile(shared / "my-link.txt", "new");
    EXPECT_EQ(ReadFile(temp / "mine.txt"), "new");
    EXPECT_TRUE(fs::is_symlink(shared / "my-link.txt"));

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link as another user";
    WriteFile(temp / "secret", "root's own");
    ::chmod((temp / "secret").c_str(), 0600);
    fs::create_symlink(temp / "secret", shared / "planted.txt");
    ASSERT_EQ(::lchown((shared / "planted.txt").c_str(), 65534, 65534), 0);
    const std::string error = ErrorOf([&] { SaveTextToFile(shared / "planted.txt", "overwritten"); });
    EXPECT_NE(error.find("symbolic link of another user"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(temp / "secret"), "root's own");
    EXPECT_TRUE(fs::is_symlink(shared / "planted.txt"));

    // In a folder that is not shared, the user's folder, the link is the user's business.
    fs::create_symlink(temp / "mine.txt", temp / "their-link.txt");
    ASSERT_EQ(::lchown((temp / "their-link.txt").c_str(), 65534, 65534), 0);
    SaveTextToFile(temp / "their-link.txt", "through the link");
    EXPECT_EQ(ReadFile(temp / "mine.txt"), "through the link");
}

// A run killed while it saved leaves its temporary file, as large as the document. The next save
// into the folder removes those of ours whose process is gone, and nothing else.
TEST(FileAccess, SaveRemovesStaleTemporaryFilesOfEndedRuns) {
    TTempFolder temp;
    const std::string ended = std::to_string(EndedProcess());
    const std::string stale = ".orvane-" + ended + "-Xuader.tmp";
    const std::set<std::string> kept = {
        ".orvane-" + std::to_string(::getpid()) + "-abcdef.tmp", // a save of this process, running
        ".orvane-1-abcdef.tmp",                                  // init runs
        ".brasko-" + ended + "-1.tmp",                           // brasko's own clears those
        ".orvane-" + ended + ".tmp",                             // not a name of ours
        "orvane-" + ended + "-abcdef.tmp",
        "notes.tmp",
    };
    WriteFile(temp / stale, std::string(1000, 'x'));
    for (const std::string& name : kept)
        WriteFile(temp / name, "x");

    SaveTextToFile(temp / "exam.rtf", "{\\rtf1}");

    std::set<std::string> expected = kept;
    expected.insert("exam.rtf");
    EXPECT_EQ(Names(temp.Path()), expected);
}

// The temporary name does not grow with the target's: a name at the file system's limit saves.
TEST(FileAccess, SaveUnderTheLongestNameTheFileSystemTakes) {
    TTempFolder temp;
    const long nameMax = ::pathconf(temp.Path().c_str(), _PC_NAME_MAX);
    const std::string name = std::string(static_cast<std::size_t>(nameMax) - 4, 'n') + ".txt";
    SaveTextToFile(temp / name, "text");
    EXPECT_EQ(ReadFile(temp / name), "text");
    EXPECT_EQ(Names(temp.Path()), std::set<std::string>{name});
}

TEST(FileAccess, FolderItselfWhateverTheSpelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/work", "/tmp/work"},   {"/tmp/work/", "/tmp/work"},   {"/tmp/work//", "/tmp/work"},
        {"/tmp/work/.", "/tmp/work"}, {"/tmp/work/./", "/tmp/work"}, {"/", "/"},
    };
    for (const auto& [spelled, itself] : cases)
        EXPECT_EQ(FolderItself(spelled), fs::path(itself)) << spelled;
}
