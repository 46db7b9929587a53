/*
 * Tests the shell routines: file name extraction, numbering prefixes, choice of the temporary
 * folder from environment variables, emptying a folder, letter case in paths, file name
 * normalization and the shell-open hook. Most tests run table cases through one routine, or build
 * files in a TTempFolder that is removed afterwards. TEnvironment puts changed variables back when
 * each case ends.
 */
#include "shell/Routines.h"

#include "tests/support/FileSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

// The expectations drop only the last extension ("b.tar.gz" gives "b.tar"), split on either slash
// kind or a drive colon, and give an empty name for a leading-dot name.
TEST(Routines, ExtractFileNameOnly) {
    struct {
        std::string Path, Name;
    } cases[] = {
        {"C:\\a\\b.tar.gz", "b.tar"}, {"C:\\a\\readme", "readme"},
        {"/home/u/exam.pdf", "exam"}, {"C:exam.txt", "exam"},
        {"dir\\.hidden", ""},         {"mixed/dir\\name.x", "name"},
        {"a.b/noext", "noext"},       {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractFileNameOnly(c.Path), c.Name) << c.Path;
}

// Formats 1 to 4 each give their own prefix for number 12; 0 and 5 lie outside that range and give
// an empty prefix.
TEST(Routines, NumberingPrefix) {
    struct {
        int Format;
        std::string Prefix;
    } cases[] = {{1, "12. "}, {2, "Q12. "}, {3, "Q12\r"}, {4, "Q."}, {0, ""}, {5, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetNumberingPrefix(c.Format, 12), c.Prefix) << c.Format;
}

// Sets or clears environment variables for one test and puts them back.
class TEnvironment {
public:
    // Only the first Set of a name records its value, so setting it twice still restores what it
    // held before the test.
    void Set(const char* name, const char* value) {
        if (!FSaved.count(name)) {
            const char* old = std::getenv(name);
            // nullopt marks a variable that was unset, so it is unset again rather than set to an
            // empty value.
            FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TEnvironment() {
        for (auto& [name, value] : FSaved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> FSaved;
};

// The lookup order is temp, TEMP, TMPDIR; the second case expects an empty temp to be passed over,
// and /tmp is the answer when none is set.
TEST(Routines, TempFolderComesFromTheFirstVariableSet) {
    struct {
        const char *Temp, *TEMP, *TMPDIR, *Expected;
    } cases[] = {
        {"/t1", "/t2", "/t3", "/t1"},
        {"", "/t2", "/t3", "/t2"},
        {nullptr, nullptr, "/t3", "/t3"},
        {nullptr, nullptr, nullptr, "/tmp"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so each case's changes are undone before the next case starts.
        TEnvironment environment;
        environment.Set("temp", c.Temp);
        environment.Set("TEMP", c.TEMP);
        environment.Set("TMPDIR", c.TMPDIR);
        EXPECT_EQ(GetTempVariable(), c.Expected);
        // The folder is per effective user id; the trailing "" appends a separator to the expected
        // path.
        EXPECT_EQ(GetTempFolder(),
                  fs::path(c.Expected) / ("orvane_temp-" + std::to_string(::geteuid())) / "");
    }
}

TEST(Routines, DeleteFolderContentsEmptiesButKeepsFolders) {
    TTempFolder folder;
    const fs::path root = folder.Path();
    Touch(root / "plain.txt");
    Touch(root / "readonly.txt");
    fs::permissions(root / "readonly.txt", fs::perms::owner_read);
    Touch(root / ".dotfile");
    fs::create_directories(root / "sub" / "deeper");
    Touch(root / "sub" / "a.jpg");
    Touch(root / "sub" / "deeper" / "b.jpg");
    // With no write permission on deeper, removing b.jpg inside it needs more than a plain remove.
    fs::permissions(root / "sub" / "deeper", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory(root / ".keep");
    Touch(root / ".keep" / "inside.txt");
    // A link to a folder outside is removed as a link; what it points to stays.
    TTempFolder outside;
    Touch(outside / "precious.txt");
    fs::create_directory_symlink(outside.Path(), root / "link");

    // The expected result keeps every folder, removes files including the read-only one and the
    // dotfile, and leaves .keep with its contents.
    DeleteFolderContents(root);

    std::vector<std::string> left;
    // The iterator does not follow the link by default, and the list is sorted so its order does
    // not depend on the directory order.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        left.push_back(fs::relative(entry.path(), root).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".keep", ".keep/inside.txt", "sub", "sub/deeper"}));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));

    DeleteFolderContents(root / "missing"); // left alone, no error
}

// The folders here tell letter case apart: a name that differs only in case is another file,
// never respelled into an existing one.
TEST(Routines, RealCasePathKeepsTheNameAsGivenWhereCaseCounts) {
    // The folders are case sensitive, so each given name, existing or not and including roots, is
    // expected back unchanged.
    TTempFolder folder;
    fs::create_directories(folder / "Program Files" / "Tool");
    Touch(folder / "Program Files" / "Tool" / "x.txt");
    const std::string base = folder.Path().string();
    struct {
        std::string Given, Expected;
    } cases[] = {
        {base + "/Program Files/Tool/x.txt", base + "/Program Files/Tool/x.txt"},
        {base + "/program files/TOOL/X.TXT", base + "/program files/TOOL/X.TXT"},
        {base + "/Program Files/Tool/X.txt", base + "/Program Files/Tool/X.txt"},
        {base + "/PROGRAM FILES/tool/Missing.TXT", base + "/PROGRAM FILES/tool/Missing.TXT"},
        {base + "/program files/", base + "/program files/"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"C:", "C:"},
        {"C:\\", "C:\\"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRealCasePath(c.Given).string(), c.Expected) << c.Given;
}

TEST(Routines, NormalizeFileNameTrimsAndMakesAbsolute) {
    TTempFolder folder;
    fs::create_directory(folder / "Docs");
    Touch(folder / "Docs" / "Exam.pdf");
    const fs::path saved = fs::current_path();
    // Relative names resolve against this folder; the old directory is restored before the checks.
    fs::current_path(folder.Path());
    const fs::path normalized = NormalizeFileName(" \t Docs/./Exam.pdf \r\n");
    const fs::path otherCase = NormalizeFileName("docs/EXAM.PDF");
    fs::current_path(saved);
    EXPECT_EQ(normalized, folder / "Docs" / "Exam.pdf");
    // Trimming removes tab, CR and LF too, and "." steps vanish, but no respelling to the existing
    // Docs/Exam.pdf happens.
    EXPECT_EQ(otherCase, folder / "docs" / "EXAM.PDF") << "another file, not Docs/Exam.pdf";
}

TEST(Routines, ShellOpenGoesThroughTheInstalledHandler) {
    // With no handler installed ShellOpen reports false.
    EXPECT_FALSE(ShellOpen("tutorial.html"));
    std::string opened;
    SetShellOpenHandler([&](const std::string& target) {
        opened = target;
        return true;
    });
    EXPECT_TRUE(ShellOpen("https://example.org"));
    EXPECT_EQ(opened, "https://example.org");
    // Uninstalling matters because the handler holds a reference to opened, a local that ends with
    // this test.
    SetShellOpenHandler(nullptr);
    EXPECT_FALSE(ShellOpen("again"));
}

} // namespace
