// orvanec as scripts see it: exit codes, the result line, messages on standard error, the
// files it writes, and the settings it reads but never writes.
#include "tests/platform/RunProgram.h"
#include "tests/platform/NonRegularFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path Orvanec = fs::path(ORVANE_BIN_DIR) / "orvanec";

// Runs orvanec with args, its work folder inside folder.
TRunResult RunOrvanec(const TTempFolder& folder, const std::vector<std::string>& args) {
    std::vector<std::string> command{Orvanec.string()};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(folder, command);
}

const char* const Exam = "Intro\r\n"
                         "Question 1 What is X?\r\nA. one\r\nB. two\r\nAnswer: B\r\n"
                         "Question 2 Incomplete?\r\n";

class OrvanecTest : public ::testing::Test {
protected:
    OrvanecTest() {
        WriteFile(Folder / "exam.txt", Exam);
        Ini = (Folder / "conf" / "orvane.ini").string();
        fs::create_directory(Folder / "conf");
    }
    TTempFolder Folder;
    std::string Ini; // an empty configuration folder: the defaults
};

TEST_F(OrvanecTest, ConvertsTextToTextAndRtf) {
    const TRunResult text =
        RunOrvanec(Folder, {"--ini", Ini, (Folder / "exam.txt").string(), (Folder / "out.txt").string()});
    EXPECT_EQ(text.Exit, 0) << text.Err;
    EXPECT_EQ(text.Out, "questions: 2, incomplete: 1, pattern: Question \\d{1,3}, style: Question n / A. / Answer:\n");
    EXPECT_EQ(text.Err, ""); // no progress bar unless standard error is a terminal
    EXPECT_EQ(ReadFile(Folder / "out.txt").substr(0, 24), "Intro\r\nQ1\rWhat is X?\r\n\r\n");

    // Extensions in any letter case.
    WriteFile(Folder / "EXAM.TXT", Exam);
    const TRunResult rtf =
        RunOrvanec(Folder, {"--ini", Ini, (Folder / "EXAM.TXT").string(), (Folder / "Out.RtF").string()});
    EXPECT_EQ(rtf.Exit, 0) << rtf.Err;
    EXPECT_EQ(ReadFile(Folder / "Out.RtF").rfind("{\\rtf1", 0), 0u);

    // Settings are read, never written.
    EXPECT_TRUE(fs::is_empty(Folder / "conf"));

    // Without style recognition the summary is the classic one, and the export the same.
    fs::create_directory(Folder / "classic");
    WriteFile(Folder / "classic" / "orvane.ini", "[import]\r\nAutoDetectStyle=0\r\n");
    const TRunResult classic = RunOrvanec(Folder, {"--ini", (Folder / "classic" / "orvane.ini").string(),
                                                   (Folder / "exam.txt").string(), (Folder / "classic.txt").string()});
    EXPECT_EQ(classic.Out, "questions: 2, incomplete: 1, pattern: Question \\d{1,3}\n");
    EXPECT_EQ(ReadFile(Folder / "classic.txt"), ReadFile(Folder / "out.txt"));
}

TEST_F(OrvanecTest, NoQuestionFoundIsSaidOnStandardError) {
    WriteFile(Folder / "prose.txt", "Just some notes.\r\nNothing numbered here.\r\n");
    fs::create_directory(Folder / "classic");
    WriteFile(Folder / "classic" / "orvane.ini", "[import]\r\nAutoDetectStyle=0\r\n");
    for (const std::string& ini : {Ini, (Folder / "classic" / "orvane.ini").string()}) {
        const TRunResult r =
            RunOrvanec(Folder, {"--ini", ini, (Folder / "prose.txt").string(), (Folder / "o.txt").string()});
        EXPECT_EQ(r.Exit, 0);
        EXPECT_EQ(r.Out.rfind("questions: 0, incomplete: 0", 0), 0u) << r.Out;
        EXPECT_NE(r.Err.find("no question found"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("question.numbers.txt"), std::string::npos) << r.Err;
    }
}

TEST_F(OrvanecTest, LearningPlatformFormatsCountTheQuestionsTheyLeaveOut) {
    // The incomplete second question cannot go into any of them; the summary says so, while the
    // text and RTF summaries stay as they were.
    struct {
        const char* Target;
        const char* Start; // of the file
    } cases[] = {
        {"out.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"out.GIFT", "$CATEGORY: $course$/top/exam\r\n"},
        {"out.aiken", "What is X?\r\nA. one\r\nB. two\r\nANSWER: B\r\n"},
        {"out.zip", "PK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        const TRunResult r =
            RunOrvanec(Folder, {"--ini", Ini, (Folder / "exam.txt").string(), (Folder / c.Target).string()});
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Out,
                  "questions: 2, incomplete: 1, pattern: Question \\d{1,3}, skipped: 1, style: Question n / A. / Answer:\n");
        EXPECT_EQ(ReadFile(Folder / c.Target).rfind(c.Start, 0), 0u);
    }
    // A folder that is not there: the old file stays, the error names the target.
    const TRunResult missing = RunOrvanec(
        Folder, {"--ini", Ini, (Folder / "exam.txt").string(), (Folder / "no" / "out.gift").string()});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Err.find("cannot save " + (Folder / "no" / "out.gift").string()), std::string::npos);
}

TEST_F(OrvanecTest, SettingsComeFromTheIniAndTheListsBesideIt) {
    WriteFile(Folder / "conf" / "orvane.ini", "[export]\r\nExportNumberingFormat=1\r\n");
    WriteFile(Folder / "conf" / "question.numbers.txt", "Item &x\r\n");
    WriteFile(Folder / "item.txt", "Item 1 First?\r\nA. a\r\nB. b\r\nAnswer: A\r\n");
    const std::string ini = (Folder / "conf" / "orvane.ini").string();
    const std::string source = (Folder / "item.txt").string(), target = (Folder / "item-out.txt").string();

    TRunResult r = RunOrvanec(Folder, {"--ini", ini, source, target});
    EXPECT_EQ(r.Out, "questions: 1, incomplete: 0, pattern: Item \\d{1,3}, style: Item n / A. / Answer:\n") << r.Err;
    EXPECT_EQ(ReadFile(target).substr(0, 10), "\r\n1. First");

    // --numbering overrides the INI for this run only.
    r = RunOrvanec(Folder, {"--numbering=4", "--ini=" + ini, source, target});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(ReadFile(target).substr(0, 9), "\r\nQ.First");
    EXPECT_EQ(ReadFile(Folder / "conf" / "orvane.ini"), "[export]\r\nExportNumberingFormat=1\r\n");
}

TEST_F(OrvanecTest, FailuresNameTheFileAndExitOne) {
    fs::create_directory(Folder / "bad");
    WriteFile(Folder / "bad" / "orvane.ini", "[import]\r\nAutoSelectQNFormat=0\r\n");
    WriteFile(Folder / "bad" / "question.numbers.txt", "Question (\\d\r\n");
    const std::string badIni = (Folder / "bad" / "orvane.ini").string();
    WriteFile(Folder / "old.txt", "old");
    struct {
        const char* Name;
        std::vector<std::string> Args;
        std::string Mentions;
    } cases[] = {
        {"missing source",
         {"--ini", Ini, (Folder / "missing.txt").string(), (Folder / "o.txt").string()},
         "missing.txt: No such file or directory"},
        {"target folder missing",
         {"--ini", Ini, (Folder / "exam.txt").string(), (Folder / "no" / "o.rtf").string()},
         "o.rtf"},
        {"invalid question number format",
         {"--ini", badIni, (Folder / "exam.txt").string(), (Folder / "old.txt").string()},
         "exam.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRunResult r = RunOrvanec(Folder, c.Args);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find(c.Mentions), std::string::npos) << r.Err;
    }
    EXPECT_EQ(ReadFile(Folder / "old.txt"), "old");
}

// A FIFO or a device as the dump, the INI file or a list file beside it: a clear message and
// exit code 1 at once, never a wait for a writer or a read without end.
TEST_F(OrvanecTest, RefusesWhatIsNotARegularFile) {
    const std::string exam = (Folder / "exam.txt").string(), target = (Folder / "o.txt").string();
    for (const TNonRegularFile& special : MakeNonRegularFiles(Folder.Path(), "special", ".txt")) {
        fs::create_directory(Folder / "lists");
        fs::create_symlink(special.Path, Folder / "lists" / "question.numbers.txt");
        const std::string ini = (Folder / "lists" / "orvane.ini").string();
        const std::vector<std::string> cases[] = {
            {"--ini", Ini, special.Path.string(), target},
            {"--ini", special.Path.string(), exam, target},
            {"--ini", ini, exam, target},
        };
        for (const auto& args : cases) {
            SCOPED_TRACE(std::string(special.Kind) + " " + testing::PrintToString(args));
            TFifoWatch watch(special.Path);
            const TRunResult r = RunOrvanec(Folder, args);
            EXPECT_EQ(r.Exit, 1);
            EXPECT_NE(r.Err.find("not a regular file"), std::string::npos) << r.Err;
            EXPECT_FALSE(watch.Released()) << "orvanec waited on the FIFO";
        }
        fs::remove_all(Folder / "lists");
    }
    EXPECT_FALSE(fs::exists(target));
}

// The export never takes the place of the dump it is made from, however the two are named, and
// a read-only target stays as it is.
TEST_F(OrvanecTest, KeepsTheSourceAndReadOnlyTargets) {
    const fs::path exam = Folder / "exam.txt";
    fs::create_symlink(exam, Folder / "link.txt");
    fs::create_hard_link(exam, Folder / "hard.txt");
    WriteFile(Folder / "locked.txt", "locked");
    ::chmod((Folder / "locked.txt").c_str(), 0444);
    const struct {
        std::string Target;
        const char* Mentions;
    } cases[] = {
        {exam.string(), "it is the source file"},
        {(Folder / "." / "exam.txt").string(), "it is the source file"},
        {(Folder / "link.txt").string(), "it is the source file"},
        {(Folder / "hard.txt").string(), "it is the source file"},
        {(Folder / "locked.txt").string(), "read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        const TRunResult r = RunOrvanec(Folder, {"--ini", Ini, exam.string(), c.Target});
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Err.find(c.Mentions), std::string::npos) << r.Err;
    }
    EXPECT_EQ(ReadFile(exam), Exam);
    EXPECT_EQ(ReadFile(Folder / "locked.txt"), "locked");

    // A link that another user put into a shared sticky folder is not followed to root's file.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link as another user";
    fs::create_directory(Folder / "shared");
    ::chmod((Folder / "shared").c_str(), 01777);
    WriteFile(Folder / "secret", "root's own");
    ::chmod((Folder / "secret").c_str(), 0600);
    fs::create_symlink(Folder / "secret", Folder / "shared" / "out.txt");
    ASSERT_EQ(::lchown((Folder / "shared" / "out.txt").c_str(), 65534, 65534), 0);
    const TRunResult r =
        RunOrvanec(Folder, {"--ini", Ini, exam.string(), (Folder / "shared" / "out.txt").string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("symbolic link of another user"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(Folder / "secret"), "root's own");
}

// Work files, pictures and temporary files are named after the PDF; the longest name the file
// system takes must still import.
TEST_F(OrvanecTest, ConvertsAPdfWithTheLongestName) {
    if (!fs::exists(fs::path(ORVANE_BIN_DIR) / "pdftohtml"))
        GTEST_SKIP() << "pdftohtml is not built";
    const long nameMax = ::pathconf(Folder.Path().c_str(), _PC_NAME_MAX);
    const fs::path pdf = Folder / (std::string(static_cast<std::size_t>(nameMax) - 4, 'q') + ".pdf");
    fs::copy_file(fs::path(ORVANE_FIXTURES) / "pdf" / "pictures.pdf", pdf);
    const TRunResult r = RunOrvanec(Folder, {"--ini", Ini, pdf.string(), (Folder / "long.rtf").string()});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("questions: 2", 0), 0u) << r.Out;
    // With its picture.
    EXPECT_NE(ReadFile(Folder / "long.rtf").find("\\jpegblip"), std::string::npos);
}

TEST_F(OrvanecTest, BadUsageShowsTheUsageAndExitsTwo) {
    const std::string source = (Folder / "exam.txt").string(), target = (Folder / "o.txt").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {source},
        {source, target, "third"},
        {"--verbose", source, target},
        {"--numbering", "x", source, target},
        {"--numbering", "256", source, target},
        {source, target, "--ini"},
        {(Folder / "exam.doc").string(), target},
        {source, (Folder / "o.html").string()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRunResult r = RunOrvanec(Folder, args);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_NE(r.Err.find("usage: orvanec [--ini FILE] [--numbering N] SOURCE TARGET"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(target));
}

// The OCR options take on or off and a language list; anything else is bad usage.
TEST_F(OrvanecTest, OcrOptionsTakeOnOffAndLanguages) {
    const std::string source = (Folder / "exam.txt").string(), target = (Folder / "o.txt").string();
    const std::vector<std::vector<std::string>> cases = {
        {"--ocr", "yes", source, target}, {"--ocr=", source, target}, {"--ocr-languages=", source, target},
        {source, target, "--ocr-languages"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRunResult r = RunOrvanec(Folder, args);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_NE(r.Err.find("--ocr"), std::string::npos) << r.Err;
    }
    // Given well, they let the text through as it is.
    const TRunResult r = RunOrvanec(Folder, {"--ocr=off", "--ocr-languages", "eng+deu", source, target});
    EXPECT_EQ(r.Exit, 0) << r.Err;
}

// The summary names a page other than Windows-1252, and what a fixed page could not hold.
TEST_F(OrvanecTest, CodePageIsNamedAndCanBeFixed) {
    WriteFile(Folder / "uk.txt", "1. \u0429\u043E \u0446\u0435?\r\nA. \u0442\u0430\u043A\r\nB. \u043D\u0456\r\n"
                                 "Answer: A\r\n");
    const std::string source = (Folder / "uk.txt").string(), target = (Folder / "uk-out.txt").string();
    const struct {
        std::vector<std::string> Options;
        std::string Ending;    // of the summary line
        std::string Question; // the export's question line, in the page
    } cases[] = {
        {{}, ", code page: Windows-1251\n", "\r\nQ1\r\xD9\xEE \xF6\xE5?"},
        {{"--codepage", "65001"}, ", code page: UTF-8\n", "\xEF\xBB\xBF\r\nQ1\r\xD0\xA9\xD0\xBE \xD1\x86\xD0\xB5?"},
        {{"--codepage=1252"}, ", code page: Windows-1252, unfit characters: 9\n", "\r\nQ1\r?? ???"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--ini", Ini};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), {source, target});
        const TRunResult r = RunOrvanec(Folder, args);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_TRUE(r.Out.ends_with(c.Ending)) << r.Out;
        EXPECT_EQ(ReadFile(target).rfind(c.Question, 0), 0u) << testing::PrintToString(ReadFile(target));
    }
    for (const char* bad : {"437", "x", "-1", ""}) {
        const TRunResult r = RunOrvanec(Folder, {"--codepage", bad, source, target});
        EXPECT_EQ(r.Exit, 2) << bad;
        EXPECT_NE(r.Err.find("--codepage"), std::string::npos) << r.Err;
    }
}

// The style quotes the dump's labels; the console reads them in UTF-8 whatever the exam's page.
TEST_F(OrvanecTest, StyleIsNamedInUtf8) {
    WriteFile(Folder / "ru.txt", "Вопрос 1\r\nЧто?\r\nA. да\r\n"
                                 "B. нет\r\nОтвет: A\r\n");
    const TRunResult r = RunOrvanec(Folder, {"--ini", Ini, (Folder / "ru.txt").string(), (Folder / "out.txt").string()});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(r.Out.ends_with(", style: Вопрос n / A. / Ответ:, "
                                "code page: Windows-1251\n"))
        << r.Out;
}

TEST_F(OrvanecTest, ProgressBarOnATerminal) {
    int master = -1;
    const std::string source = (Folder / "exam.txt").string(), target = (Folder / "o.txt").string();
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only standard error stays on the terminal.
        int out = ::open((Folder / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::execl(Orvanec.c_str(), Orvanec.c_str(), "--ini", Ini.c_str(), source.c_str(), target.c_str(),
                nullptr);
        ::_exit(127);
    }
    std::string terminal;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        terminal.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(terminal.find("Scanning source text..."), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("100%"), std::string::npos) << terminal;
    EXPECT_EQ(ReadFile(Folder / "stdout"),
              "questions: 2, incomplete: 1, pattern: Question \\d{1,3}, style: Question n / A. / Answer:\n");
}

TEST_F(OrvanecTest, ConvertsPdfThroughThePdfWorker) {
    if (!fs::exists(fs::path(ORVANE_BIN_DIR) / "pdftohtml"))
        GTEST_SKIP() << "pdftohtml is not built";
    const std::string pdf = (fs::path(ORVANE_FIXTURES) / "pdf" / "two-pages.pdf").string();
    const fs::path desktopWork = Folder / ("orvane_temp-" + std::to_string(::geteuid()));
    fs::create_directory(desktopWork);
    WriteFile(desktopWork / "kept.jpg", "a picture of an import in the desktop program");
    const TRunResult r = RunOrvanec(Folder, {"--ini", Ini, pdf, (Folder / "pdf.txt").string()});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("questions: ", 0), 0u) << r.Out;
    EXPECT_NE(ReadFile(Folder / "pdf.txt").find("Answer: "), std::string::npos);

    // The run worked in a folder of its own and removed it: the work folder of the desktop
    // program in the same temporary folder is left as it was.
    EXPECT_TRUE(fs::exists(desktopWork / "kept.jpg"));
    for (const auto& entry : fs::directory_iterator(Folder.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("orvanec.", 0), 0u) << entry.path();

    const TRunResult damaged =
        RunOrvanec(Folder, {"--ini", Ini, (fs::path(ORVANE_FIXTURES) / "pdf" / "damaged.pdf").string(),
                            (Folder / "d.txt").string()});
    EXPECT_EQ(damaged.Exit, 1);
    EXPECT_NE(damaged.Err.find("damaged.pdf"), std::string::npos) << damaged.Err;
}

} // namespace
