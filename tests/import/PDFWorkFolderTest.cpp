// The work folder of PDF imports: private to the user, never used through a link, and the
// kept text loaded again only for the PDF it was converted from.
#include "import/PDFWorkFolder.h"
#include "platform/FileAccess.h"

#include "tests/support/FileSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

std::string ErrorOf(const fs::path& folder) {
    try {
        EnsurePrivateFolder(folder);
    } catch (const EWorkFolderError& e) {
        return e.what();
    }
    return "";
}

// One per user, so that users of one /tmp do not lock each other out of the PDF import.
TEST(WorkFolder, IsTheUsersOwnInTheTemporaryFolder) {
    EXPECT_EQ(GetWorkFolder().filename(), "orvane_temp-" + std::to_string(::geteuid()));
}

TEST(WorkFolder, CreatedPrivateWhateverTheUmask) {
    for (mode_t mask : {022, 0277}) {
        TTempFolder temp;
        const auto folder = temp / "orvane_temp";
        const mode_t previous = ::umask(mask);
        EnsurePrivateFolder(folder);
        ::umask(previous);
        EXPECT_EQ(ModeOf(folder), 0700u) << std::oct << mask;
    }
}

TEST(WorkFolder, OurOpenFolderIsMadePrivate) {
    TTempFolder temp;
    const auto folder = temp / "orvane_temp";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    EnsurePrivateFolder(folder);
    EXPECT_EQ(ModeOf(folder), 0700u);
}

// However the folder is spelled: a link named with a trailing "/" is followed by O_NOFOLLOW.
TEST(WorkFolder, LinkIsRefusedAndNotFollowed) {
    for (const char* spelling : {"", "/", "//", "/.", "/./"}) {
        SCOPED_TRACE(std::string("orvane_temp") + spelling);
        TTempFolder temp;
        const auto target = temp / "elsewhere";
        fs::create_directory(target);
        ::chmod(target.c_str(), 0755);
        WriteFile(target / "keep.txt", "x");
        fs::create_directory_symlink(target, temp / "orvane_temp");
        const fs::path folder = (temp / "orvane_temp").string() + spelling;

        EXPECT_NE(ErrorOf(folder).find("symbolic link"), std::string::npos);
        EXPECT_THROW(PreparePDFWorkFiles(temp / "exam.pdf", folder), EWorkFolderError);
        EXPECT_FALSE(IsPrivateFolder(folder));
        RemoveWorkFolder(folder);
        EXPECT_TRUE(fs::exists(target / "keep.txt"));
        EXPECT_EQ(ModeOf(target), 0755u);
    }
}

TEST(WorkFolder, FileInItsPlaceIsRefused) {
    TTempFolder temp;
    WriteFile(temp / "orvane_temp", "");
    EXPECT_NE(ErrorOf(temp / "orvane_temp").find("not a folder"), std::string::npos);
}

TEST(WorkFolder, MissingParentIsReportedWithCause) {
    TTempFolder temp;
    EXPECT_NE(ErrorOf(temp / "no" / "orvane_temp").find("No such file"), std::string::npos);
}

TEST(WorkFolder, AnotherUsersFolderIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    TTempFolder temp;
    const auto folder = temp / "orvane_temp";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    ::chmod(folder.c_str(), 0777);
    EXPECT_NE(ErrorOf(folder).find("another user"), std::string::npos);
    EXPECT_EQ(ModeOf(folder), 0777u);
}

TEST(WorkFolder, RemovedAtExit) {
    TTempFolder temp;
    const auto folder = temp / "orvane_temp";
    EnsurePrivateFolder(folder);
    WriteFile(folder / "a.html", "x");
    RemoveWorkFolder(folder);
    EXPECT_FALSE(fs::exists(folder));
}

// The reuse rule. Each import is prepared, then "converted" by writing the two files, as the
// worker does when the folder was not kept.
class ReuseTest : public testing::Test {
protected:
    fs::path Folder() const { return FTemp / "orvane_temp"; }

    fs::path Source(const std::string& subfolder, const std::string& content = "%PDF-1.4 a") {
        fs::create_directories(FTemp / subfolder);
        const auto pdf = FTemp / subfolder / "exam.pdf";
        WriteFile(pdf, content);
        return pdf;
    }

    TPDFWorkFiles Import(const fs::path& pdf) {
        TPDFWorkFiles files = PreparePDFWorkFiles(pdf, Folder());
        if (!files.Reused) {
            WriteFile(files.HTMLFileName, "<html>");
            WriteFile(files.PlainTextFileName, "text of " + pdf.string());
        }
        return files;
    }

    TTempFolder FTemp;
};

TEST_F(ReuseTest, NamesComeFromThePdfName) {
    const auto files = PreparePDFWorkFiles("/some where/My exam.v2.pdf", Folder());
    EXPECT_EQ(files.HTMLFileName, Folder() / "My exam.v2.html");
    EXPECT_EQ(files.PlainTextFileName, Folder() / "My exam.v2_plain.txt");
    EXPECT_FALSE(files.Reused);
}

TEST_F(ReuseTest, FirstImportEmptiesTheFolder) {
    fs::create_directory(Folder());
    WriteFile(Folder() / "old-1_1.jpg", "x");
    EXPECT_FALSE(Import(Source("a")).Reused);
    EXPECT_FALSE(fs::exists(Folder() / "old-1_1.jpg"));
}

TEST_F(ReuseTest, SameSourceIsReused) {
    const auto pdf = Source("a");
    Import(pdf);
    const auto again = Import(pdf);
    EXPECT_TRUE(again.Reused);
    EXPECT_TRUE(fs::exists(again.PlainTextFileName));
}

// The fault this rule mends: exam.pdf from another folder loaded the first one's questions.
TEST_F(ReuseTest, AnotherSourceOfTheSameNameIsConvertedAgain) {
    Import(Source("a"));
    const auto other = PreparePDFWorkFiles(Source("b"), Folder());
    EXPECT_FALSE(other.Reused);
    EXPECT_FALSE(fs::exists(other.PlainTextFileName));
}

TEST_F(ReuseTest, ChangedSourceIsConvertedAgain) {
    const auto pdf = Source("a");
    Import(pdf);
    WriteFile(pdf, "%PDF-1.4 changed, and longer");
    EXPECT_FALSE(PreparePDFWorkFiles(pdf, Folder()).Reused);

    Import(pdf);
    // Same size, other time: edited in place.
    fs::last_write_time(pdf, fs::last_write_time(pdf) + std::chrono::seconds(5));
    EXPECT_FALSE(PreparePDFWorkFiles(pdf, Folder()).Reused);
}

TEST_F(ReuseTest, KeptTextOfVanishedSourceIsStillUsed) {
    const auto pdf = Source("a");
    Import(pdf);
    fs::remove(pdf);
    EXPECT_TRUE(PreparePDFWorkFiles(pdf, Folder()).Reused);
}

TEST_F(ReuseTest, ConvertedAgainWhenAFileIsMissing) {
    const auto pdf = Source("a");
    for (auto name : {"exam.html", "exam_plain.txt", "exam.source"}) {
        Import(pdf);
        fs::remove(Folder() / name);
        EXPECT_FALSE(PreparePDFWorkFiles(pdf, Folder()).Reused) << name;
    }
}

// A change of the OCR settings shows at the next Refresh: text converted with other options is
// converted again, with the same ones it is kept; the classic record reads as it always did.
TEST_F(ReuseTest, TextConvertedWithOtherOptionsIsConvertedAgain) {
    const auto pdf = Source("a");
    struct TStep {
        const char* Conversion;
        bool Reused;
    } steps[] = {{"", false}, {"", true}, {"ocr eng", false}, {"ocr eng", true}, {"ocr eng+deu", false}, {"", false}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Conversion);
        TPDFWorkFiles files = PreparePDFWorkFiles(pdf, Folder(), step.Conversion);
        EXPECT_EQ(files.Reused, step.Reused);
        WriteFile(files.HTMLFileName, "<html>");
        WriteFile(files.PlainTextFileName, "text");
    }
    EXPECT_EQ(ReadRegularFile(Folder() / "exam.source").find("conversion="), std::string::npos);
}

TEST_F(ReuseTest, RelativeNameIsTheSameSource) {
    const auto pdf = Source("a");
    Import(pdf);
    const auto current = fs::current_path();
    fs::current_path(FTemp / "a");
    const bool reused = PreparePDFWorkFiles("exam.pdf", Folder()).Reused;
    fs::current_path(current);
    EXPECT_TRUE(reused);
}

} // namespace

// Names made from a long PDF name keep room for what pdftohtml appends, and two long names that
// differ only at their end still get work files of their own.
TEST(WorkFolder, LongPdfNamesAreCutShortApart) {
    TTempFolder temp;
    const fs::path folder = temp / "work";
    const long nameMax = ::pathconf(temp.Path().c_str(), _PC_NAME_MAX);
    const std::string common(static_cast<std::size_t>(nameMax) - 10, 'p');
    const TPDFWorkFiles a = PreparePDFWorkFiles(temp / (common + "-a.pdf"), folder);
    const TPDFWorkFiles b = PreparePDFWorkFiles(temp / (common + "-b.pdf"), folder);
    EXPECT_NE(a.HTMLFileName, b.HTMLFileName);
    for (const fs::path& name : {a.HTMLFileName, a.PlainTextFileName, a.SourceFileName})
        EXPECT_LE(static_cast<long>(name.filename().string().size()) + 18, nameMax) << name;
    const TPDFWorkFiles shortName = PreparePDFWorkFiles(temp / "exam.pdf", folder);
    EXPECT_EQ(shortName.HTMLFileName, folder / "exam.html");
}
