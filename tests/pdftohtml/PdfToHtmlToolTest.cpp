// Runs the built pdftohtml on the PDF fixtures and reads back what it wrote the
// way the PDF import does: blocks by top, then left, joined on equal tops.

#include "tests/support/FileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

const fs::path Tool = fs::path(ORVANE_BIN_DIR) / "pdftohtml";
const fs::path Fixtures = fs::path(ORVANE_FIXTURES) / "pdf";

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct TRun {
    int ExitCode = -1;
    std::string Out, Err;
};

// Runs the tool with an argument vector, standard output and error kept apart (in files beside
// folder, so that the tool's folder holds only what it wrote). inChild runs in the child before
// the tool starts; a tool that hangs is ended after 20 s and gives the exit code -1.
TRun RunTool(const std::vector<std::string>& arguments, const fs::path& folder, void (*inChild)() = nullptr) {
    fs::path out = folder.string() + ".stdout", err = folder.string() + ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        alarm(20);
        if (inChild)
            inChild();
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(Tool.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(Tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    TRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

std::string Decode(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), character);
    return text;
}

struct TBlock {
    int Top, Left, Height;
    std::string Text;
};

// The text lines of the HTML as the importer builds them: per page, blocks sorted by top and left,
// equal tops joined by a blank, an empty line where the gap below a line is 11 units or more.
// Checks the page structure on the way.
std::vector<std::string> ReadingOrder(const std::string& html, int expectedPages) {
    static const std::regex marker("^<!-- Page (\\d+) -->$");
    static const std::regex div("<div style=\"([^\"]*)\">(.*)</div>");
    static const std::regex position("position:absolute;top:(\\d+);left:(\\d+);width:(\\d+);height:(\\d+)");
    std::vector<std::vector<std::string>> pages;
    for (const std::string& line : SplitLines(html)) {
        std::smatch m;
        if (std::regex_match(line, m, marker)) {
            EXPECT_EQ(std::stoi(m[1]), static_cast<int>(pages.size()) + 1);
            pages.emplace_back();
        } else if (!pages.empty()) {
            pages.back().push_back(line);
        }
    }
    EXPECT_EQ(static_cast<int>(pages.size()), expectedPages);

    std::vector<std::string> text;
    for (const std::vector<std::string>& page : pages) {
        auto start = std::find(page.begin(), page.end(), "<style type=\"text/css\">");
        auto end = start == page.end() ? page.end() : std::find(start, page.end(), "</style>");
        EXPECT_NE(end, page.end()) << "a page without its style lines";
        if (end == page.end())
            continue;
        std::vector<TBlock> blocks;
        for (auto line = end + 1; line != page.end(); ++line) {
            std::smatch m, p;
            if (!std::regex_search(*line, m, div))
                continue;
            std::string style = m[1];
            EXPECT_TRUE(std::regex_search(style, p, position)) << *line;
            blocks.push_back({std::stoi(p[1]), std::stoi(p[2]), std::stoi(p[4]), Decode(m[2])});
        }
        std::stable_sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) {
            return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
        });
        std::string current;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i > 0 && blocks[i].Top == blocks[i - 1].Top) {
                current += " " + blocks[i].Text;
                continue;
            }
            if (i > 0) {
                text.push_back(current);
                if (std::nearbyint((blocks[i].Top - blocks[i - 1].Top - blocks[i - 1].Height) / 20.0) > 0)
                    text.push_back("");
            }
            current = blocks[i].Text;
        }
        if (!blocks.empty())
            text.push_back(current);
    }
    return text;
}

struct TJpeg {
    int Width = 0, Height = 0, Components = 0;
    std::vector<unsigned char> Samples;
};

struct TJpegErrors {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
};

bool DecodeJpeg(const std::string& data, TJpeg& jpeg) {
    jpeg_decompress_struct cinfo;
    TJpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.Public);
    errors.Public.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<TJpegErrors*>(c->err)->Jump, 1);
    };
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    jpeg.Width = cinfo.output_width;
    jpeg.Height = cinfo.output_height;
    jpeg.Components = cinfo.output_components;
    jpeg.Samples.resize(static_cast<size_t>(jpeg.Width) * jpeg.Height * jpeg.Components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            jpeg.Samples.data() + static_cast<size_t>(cinfo.output_scanline) * jpeg.Width * jpeg.Components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

class PdfToHtmlTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-pdftohtml-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Folder;
};

TEST_F(PdfToHtmlTool, WritesTwoPagesInReadingOrder) {
    fs::path html = Folder / "two-pages.html";
    TRun run = RunTool({"-noframes", "-c", (Fixtures / "two-pages.pdf").string(), html.string()}, Folder);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Pages: 2\nPage-1\nPage-2\n");
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"two-pages.html"});

    std::string content = ReadFile(html);
    std::vector<std::string> expected = {
        "Orvane Sample Exam Guide",
        "",
        "QUESTION NO: 1",
        "Which service maps names & ports to <addresses> for a \"client\"?",
        "A. ARP",
        "B. DNS",
        "C. DHCP",
        "D. ICMP",
        "Answer: B",
        "Explanation:",
        "DNS resolves host names, caf\xE9 \x96 \x80"
        "5 per query.",
        "",
        "QUESTION NO: 2",
        "Which value is ? 10?",
        "A. 7",
        "B. 12",
        "Answer: B",
        "",
        "- 1 -",
        "Orvane Sample Exam Guide",
        "",
        "QUESTION NO: 3",
        "Which value measures delay?",
        "A. Latency B. Throughput",
        "Answer: A",
        "",
        "QUESTION NO: 4",
        "Which layer routes packets?",
        "A. Network",
        "B. Session",
        "Answer: A",
        "",
        "- 2 -",
    };
    EXPECT_EQ(ReadingOrder(content, 2), expected);

    // Letter size at 1.5 units per point; the left margin of 72 pt is 108.
    EXPECT_NE(content.find("width:918px;height:1188px"), std::string::npos);
    EXPECT_NE(
        content.find(
            "<div style=\"position:absolute;top:90;left:108;width:135;height:23\">QUESTION NO: 1</div>"),
        std::string::npos);
    EXPECT_NE(content.find("&amp; ports to &lt;addresses&gt; for a &quot;client&quot;?"), std::string::npos);
}

// -enc: the same page in UTF-8 or another Windows page, and the HTML says which.
TEST_F(PdfToHtmlTool, WritesTheEncodingAskedFor) {
    const struct {
        const char* Encoding;
        std::string Charset;
        std::string Line; // question 2, "Which value is \u2265 10?"
    } cases[] = {
        {"UTF-8", "UTF-8", "Which value is \xE2\x89\xA5 10?"},
        {"windows-1251", "windows-1251", "Which value is &gt;= 10?"},
        {"cp1252", "windows-1252", "Which value is ? 10?"},
    };
    for (const auto& c : cases) {
        const fs::path html = Folder / "enc.html";
        TRun run = RunTool({"-noframes", "-c", "-enc", c.Encoding, (Fixtures / "two-pages.pdf").string(), html.string()},
                           Folder);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string content = ReadFile(html);
        EXPECT_NE(content.find("charset=" + c.Charset + "\""), std::string::npos) << c.Encoding;
        EXPECT_NE(content.find(c.Line), std::string::npos) << c.Encoding;
        fs::remove(html);
    }
    TRun bad = RunTool({"-enc", "EBCDIC", (Fixtures / "two-pages.pdf").string(), (Folder / "x.html").string()}, Folder);
    EXPECT_EQ(bad.ExitCode, 99);
    EXPECT_NE(bad.Err.find("EBCDIC"), std::string::npos);
}

// Pages are read side by side; they come out in order all the same, with their pictures.
TEST_F(PdfToHtmlTool, ManyPagesComeOutInOrder) {
    const fs::path html = Folder / "many.html";
    TRun run = RunTool({"-noframes", "-c", (Fixtures / "many-pages.pdf").string(), html.string()}, Folder);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::string progress = "Pages: 12\n";
    std::vector<std::string> expectedFiles{"many.html"};
    for (int page = 1; page <= 12; ++page) {
        progress += "Page-" + std::to_string(page) + "\n";
        if (page % 4 == 0)
            expectedFiles.push_back("many-" + std::to_string(page) + "_1.jpg");
    }
    EXPECT_EQ(run.Out, progress);
    std::vector<std::string> files = FilesInFolder();
    std::sort(files.begin(), files.end());
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(files, expectedFiles);

    const std::vector<std::string> text = ReadingOrder(ReadFile(html), 12);
    std::vector<std::string> questions;
    for (const std::string& line : text)
        if (line.rfind("Which page is this?", 0) == 0)
            questions.push_back(line);
    ASSERT_EQ(questions.size(), 12u);
    for (int page = 1; page <= 12; ++page)
        EXPECT_EQ(questions[page - 1], "Which page is this? It is page " + std::to_string(page) + ".");
    const std::string content = ReadFile(html);
    for (int page = 4; page <= 12; page += 4)
        EXPECT_NE(content.find("<img src=\"many-" + std::to_string(page) + "_1.jpg\""), std::string::npos);
}

TEST_F(PdfToHtmlTool, WritesEveryPictureAsJpegBesideTheHtml) {
    // A name with blanks and quotes must not break the picture tag.
    fs::path html = Folder / "exam \"copy\" 1.html";
    TRun run = RunTool(
        {"-q", "-zoom", "2", "-noframes", "-c", (Fixtures / "pictures.pdf").string(), html.string()}, Folder);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Pages: 1\nPage-1\n");
    const std::string first = "exam__copy__1-1_1.jpg", second = "exam__copy__1-1_2.jpg";
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{html.filename().string(), first, second}));

    std::vector<std::string> lines = ReadingOrder(ReadFile(html), 1);
    std::vector<std::string> expected = {
        "Orvane Sample Exam Guide",
        "",
        "QUESTION NO: 1",
        "Look at the exhibit:",
        "<img src=\"" + first + "\" width=\"144\" height=\"108\">",
        "Which device is shown?",
        "A. Router",
        "B. Switch",
        "Answer: A",
        "",
        "QUESTION NO: 2",
        "Look at the chart:",
        "<img src=\"" + second + "\" width=\"108\" height=\"72\">",
        "Which bar is taller?",
        "A. Red",
        "B. Green",
        "Answer: A",
        "",
        "- 1 -",
    };
    EXPECT_EQ(lines, expected);
    std::regex marker("<img src=\"([^\"]*)\" width=\"\\d*\" height=\"\\d*\">[ \t]*");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[4], m, marker));
    EXPECT_EQ(m[1], first);

    // The DCT-coded picture is the PDF's own stream, byte for byte.
    std::string photo = ReadFile(Folder / first);
    ASSERT_GT(photo.size(), 2u);
    EXPECT_EQ(photo.substr(0, 2), "\xFF\xD8");
    EXPECT_NE(ReadFile(Fixtures / "pictures.pdf").find(photo), std::string::npos);
    TJpeg jpeg;
    ASSERT_TRUE(DecodeJpeg(photo, jpeg));
    EXPECT_EQ(jpeg.Width, 32);
    EXPECT_EQ(jpeg.Height, 24);

    // The Flate-coded chart is decoded and encoded anew: its ground, black but transparent,
    // shows white as on the page; a red bar on the left, a green one on the right.
    std::string chart = ReadFile(Folder / second);
    EXPECT_EQ(chart.substr(0, 2), "\xFF\xD8");
    ASSERT_TRUE(DecodeJpeg(chart, jpeg));
    ASSERT_EQ(jpeg.Width, 24);
    ASSERT_EQ(jpeg.Height, 16);
    ASSERT_EQ(jpeg.Components, 3);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = &jpeg.Samples[(static_cast<size_t>(y) * jpeg.Width + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    auto near = [](std::vector<int> actual, std::vector<int> wanted) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(actual[k] - wanted[k]) > 40)
                return false;
        return true;
    };
    EXPECT_TRUE(near(pixel(0, 0), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(5, 8), {200, 30, 30}));
    EXPECT_TRUE(near(pixel(17, 10), {30, 160, 30}));
}

// A picture that cannot be loaded must not cost the import the text around it; one too tall for
// a JPEG file as it stands is made smaller, to the size the page shows it at.
TEST_F(PdfToHtmlTool, LeavesOutPicturesItCannotWriteAndKeepsTheText) {
    fs::path html = Folder / "broken.html";
    TRun run =
        RunTool({"-noframes", "-c", (Fixtures / "broken-pictures.pdf").string(), html.string()}, Folder);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Pages: 2\nPage-1\nPage-2\n");
    EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"broken-1_1.jpg", "broken.html"}));
    std::vector<std::string> expected = {
        "QUESTION NO: 1",
        "A picture too tall for JPEG:",
        "<img src=\"broken-1_1.jpg\" width=\"6\" height=\"60\">",
        "Answer: A",
        "QUESTION NO: 2",
        "A picture that cannot be loaded:",
        "",
        "Answer: B",
    };
    EXPECT_EQ(ReadingOrder(ReadFile(html), 2), expected);
    TJpeg tall;
    ASSERT_TRUE(DecodeJpeg(ReadFile(Folder / "broken-1_1.jpg"), tall));
    EXPECT_EQ(tall.Width, 1);
    EXPECT_LE(tall.Height, 2000);
    EXPECT_GE(tall.Height, 1900);
    // Said on standard error, once for the page.
    EXPECT_NE(run.Err.find("page 2: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("its pictures are left out"), std::string::npos) << run.Err;
}

// A failed run leaves nothing of its own behind, and takes nothing that was there before: an
// HTML file from an earlier run stays as it was (the importer removes it before a run itself).
TEST_F(PdfToHtmlTool, FailsWithoutLeavingHtml) {
    struct TCase {
        const char* Name;
        fs::path Input;
        const char* Output; // relative to the test folder
        int ExitCode;
        const char* OutText; // expected standard output
        const char* ErrText; // a part of standard error
    } cases[] = {
        {"copy-protected", Fixtures / "no-copy.pdf", "out.html", 3,
         "Permission Error: Copying of text from this document is not allowed.\n", ""},
        {"password", Fixtures / "password.pdf", "out.html", 1, "", "password"},
        {"damaged", Fixtures / "damaged.pdf", "out.html", 1, "", "damaged"},
        {"missing", Fixtures / "no-such-file.pdf", "out.html", 1, "", "cannot open"},
        {"unwritable output", Fixtures / "two-pages.pdf", "no-such-folder/out.html", 2, "Pages: 2\n",
         "cannot create"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::path html = Folder / c.Output;
        const bool earlier = fs::exists(html.parent_path());
        if (earlier)
            std::ofstream(html) << "<!-- Page 1 -->\n";
        TRun run = RunTool({"-noframes", "-c", c.Input.string(), html.string()}, Folder);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Out, c.OutText);
        EXPECT_NE(run.Err.find(c.ErrText), std::string::npos) << run.Err;
        EXPECT_EQ(FilesInFolder(),
                  earlier ? std::vector<std::string>{"out.html"} : std::vector<std::string>{})
            << "left behind";
        if (earlier)
            EXPECT_EQ(ReadFile(html), "<!-- Page 1 -->\n");
        fs::remove(html);
    }
}

// A run whose output would replace its input refuses to start, whatever the names; a failing
// run keeps a file of the same name at the output (not its own) as it was.
TEST_F(PdfToHtmlTool, NeverWritesOverItsInputNorRemovesWhatItDidNotMake) {
    const std::string notes = "<html>my notes</html>\n";
    std::ofstream(Folder / "notes.html") << notes;
    fs::copy_file(Fixtures / "two-pages.pdf", Folder / "self.pdf");
    fs::create_symlink(Folder / "self.pdf", Folder / "link.html");
    fs::copy_file(Fixtures / "damaged.pdf", Folder / "doc.pdf");
    std::ofstream(Folder / "keep.txt") << "keep me\n";
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments; // relative to the test folder
        int ExitCode;
    } cases[] = {
        {"the output named after the input", {"notes.html"}, 99},
        {"one file named twice", {"self.pdf", "self.pdf"}, 99},
        {"one file by two names", {"self.pdf", "link.html"}, 99},
        {"a damaged PDF over a file of the user's", {"doc.pdf", "keep.txt"}, 1},
    };
    const std::string pdf = ReadFile(Folder / "self.pdf");
    for (const TCase& c : cases) {
        std::vector<std::string> arguments;
        for (const std::string& argument : c.Arguments)
            arguments.push_back((Folder / argument).string());
        TRun run = RunTool(arguments, Folder);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name << ": " << run.Err;
        EXPECT_EQ(ReadFile(Folder / "notes.html"), notes) << c.Name;
        EXPECT_EQ(ReadFile(Folder / "self.pdf"), pdf) << c.Name;
        EXPECT_EQ(ReadFile(Folder / "keep.txt"), "keep me\n") << c.Name;
        EXPECT_EQ(FilesInFolder(),
                  (std::vector<std::string>{"doc.pdf", "keep.txt", "link.html", "notes.html", "self.pdf"}))
            << c.Name;
    }
}

// A read-only file at the output stays as it was, even for root; the temporary HTML of a run that
// was killed goes at the next run into that folder, while one of a running process stays.
TEST_F(PdfToHtmlTool, KeepsAReadOnlyOutputAndClearsAKilledRunsLeftovers) {
    const fs::path html = Folder / "out.html";
    std::ofstream(html) << "mine\n";
    fs::permissions(html, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TRun refused = RunTool({(Fixtures / "two-pages.pdf").string(), html.string()}, Folder);
    EXPECT_EQ(refused.ExitCode, 2) << refused.Err;
    EXPECT_NE(refused.Err.find("read-only"), std::string::npos) << refused.Err;
    EXPECT_EQ(ReadFile(html), "mine\n");
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"out.html"});
    fs::remove(html);

    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".pdftohtml-" + std::to_string(gone) + "-html.tmp";
    const std::string running = ".pdftohtml-" + std::to_string(getpid()) + "-html.tmp";
    std::ofstream(Folder / stale) << "half an HTML file";
    std::ofstream(Folder / running) << "being written";
    TRun run = RunTool({(Fixtures / "two-pages.pdf").string(), html.string()}, Folder);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_FALSE(fs::exists(Folder / stale));
    EXPECT_TRUE(fs::exists(Folder / running));
    EXPECT_TRUE(fs::exists(html));
}

// Picture files are made new: a name that is taken (a link planted there, a FIFO, the pictures
// of another HTML file whose name cleans up to the same stem) is left alone and another is used.
TEST_F(PdfToHtmlTool, CreatesEveryPictureAsANewFile) {
    const fs::path outside = Folder.string() + "-target";
    std::ofstream(outside) << "not yours\n";
    fs::create_symlink(outside, Folder / "a_b-1_1.jpg");
    ASSERT_EQ(mkfifo((Folder / "a_b-1_2.jpg").c_str(), 0600), 0);

    TRun first = RunTool({(Fixtures / "pictures.pdf").string(), (Folder / "a b.html").string()}, Folder);
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    TRun second =
        RunTool({(Fixtures / "tiles-and-scans.pdf").string(), (Folder / "a_b.html").string()}, Folder);
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    EXPECT_EQ(ReadFile(outside), "not yours\n");
    fs::remove(outside);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Folder / "a_b-1_2.jpg")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Folder / "a_b-1_1.jpg")));

    // Each HTML file names pictures of its own, each the picture its PDF shows.
    const std::regex image("<img src=\"([^\"]*)\"");
    std::set<std::string> named;
    for (const char* html : {"a b.html", "a_b.html"}) {
        const std::string text = ReadFile(Folder / html);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), image); it != std::sregex_iterator();
             ++it) {
            const std::string name = (*it)[1];
            EXPECT_TRUE(named.insert(name).second) << name << " named twice";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Folder / name))) << name;
        }
    }
    EXPECT_EQ(named.size(), 4u); // two pictures, the chart of tiles and the scan of page 3
    const std::string photo = ReadFile(Fixtures / "pictures.pdf");
    EXPECT_NE(photo.find(ReadFile(Folder / "a_b-1_1-2.jpg")), std::string::npos)
        << "the first run's photo, byte for byte";
}

// A picture that cannot be written is an output failure: exit code 2, with the system's reason,
// and nothing of the run left behind.
TEST_F(PdfToHtmlTool, ReportsAPictureItCannotWriteWithItsReason) {
    TRun run = RunTool({(Fixtures / "pictures.pdf").string(), (Folder / "exam.html").string()}, Folder, [] {
        // A file size limit stands in for a full disk.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.ExitCode, 2) << run.Err;
    EXPECT_NE(run.Err.find(std::strerror(EFBIG)), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("exam-1_1.jpg"), std::string::npos) << run.Err;
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{});
}

// A page tree that promises three pages and has two: the two are kept, the third is reported.
TEST_F(PdfToHtmlTool, KeepsThePagesItCanRead) {
    const fs::path html = Folder / "lying.html";
    TRun run = RunTool({(Fixtures / "lying-count.pdf").string(), html.string()}, Folder);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "Pages: 3\nPage-1\nPage-2\nPage-3\n");
    EXPECT_NE(run.Err.find("page 3"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("1 of 3 pages could not be read"), std::string::npos) << run.Err;
    const std::vector<std::string> expected = {
        "QUESTION NO: 1", "Which page is this? It is page 1.", "Answer: A",
        "QUESTION NO: 2", "Which page is this? It is page 2.", "Answer: A",
    };
    EXPECT_EQ(ReadingOrder(ReadFile(html), 3), expected);
    EXPECT_NE(ReadFile(html).find("<!-- Page 3 -->\n"), std::string::npos);
    EXPECT_NE(ReadFile(html).find("</div>\n<!-- Unreadable -->\n</body>"), std::string::npos);
}

} // namespace

// -ocr reads a page without a text layer with Tesseract: its lines come out as positioned
// blocks in reading order, the scan that showed them is no picture any more (but the photograph
// on it is, drawn from the scan), and the page says it was recognised. Without the language data, or with a list Tesseract cannot take, the tool
// says once why (the line the import reads), leaves the page as without -ocr, and succeeds.
TEST_F(PdfToHtmlTool, ReadsScannedPagesWithOcrOrSaysWhyNot) {
    const std::string unavailable = "OCR-Unavailable: ";
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        std::string Said; // the OCR-Unavailable line's text; "" when OCR ran
    } cases[] = {
        {"eng", {"-ocr"}, ""},
        {"missing language data", {"-ocr", "-ocrlang", "eng+xx_nowhere"},
         "Tesseract's language data for xx_nowhere is not installed; install tesseract-ocr-xx-nowhere (Debian), "
         "or name installed languages in the OCR settings"},
        {"no language list", {"-ocr", "-ocrlang", "../eng"},
         "\"../eng\" is not a list of Tesseract languages (eng, or eng+deu)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Folder);
        fs::create_directory(Folder);
        std::vector<std::string> arguments = c.Options;
        arguments.push_back((Fixtures / "scan-questions.pdf").string());
        arguments.push_back((Folder / "a.html").string());
        TRun run = RunTool(arguments, Folder);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string html = ReadFile(Folder / "a.html");
        if (c.Said.empty()) {
            EXPECT_EQ(run.Out, "Pages: 1\nPage-1\n");
            EXPECT_NE(html.find("\n<!-- Recognised -->\n"), std::string::npos);
            EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"a-1_1.jpg", "a.html"}));
            std::vector<std::string> lines = ReadingOrder(html, 1);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back().rfind("<img src=\"a-1_1.jpg\" ", 0), 0u) << lines.back();
            lines.pop_back();
            // The photograph, 900 x 600 pixels at 300 dpi, on the page as it was drawn.
            TJpeg photo;
            ASSERT_TRUE(DecodeJpeg(ReadFile(Folder / "a-1_1.jpg"), photo));
            EXPECT_NEAR(photo.Width, 900, 20);
            EXPECT_NEAR(photo.Height, 600, 20);
            EXPECT_EQ(lines,
                      (std::vector<std::string>{
                          "Network Basics Practice Test", "", "QUESTION 1",
                          "Which protocol resolves host names to IP addresses?", "A. ARP", "B. DNS", "C. DHCP",
                          "D. ICMP", "Answer: B", "", "QUESTION 2", "Which device forwards packets between networks?",
                          "A. Hub", "B. Switch", "C. Router", "D. Repeater", "Answer: C", "", "QUESTION 3",
                          "Which port does HTTPS use by default?", "A. 21", "B. 80", "C. 443", "D. 8080",
                          "Answer: C", ""}));
        } else {
            EXPECT_EQ(run.Out, "Pages: 1\n" + unavailable + c.Said + "\nPage-1\n");
            EXPECT_NE(run.Err.find("1 of 1 pages without a text layer could not be read with OCR and are left "
                                   "without text: 1. " + c.Said),
                      std::string::npos)
                << run.Err;
            EXPECT_EQ(html.find("Recognised"), std::string::npos);
            // The page as without -ocr: the scan as its one picture.
            EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"a-1_1.jpg", "a.html"}));
            EXPECT_EQ(ReadingOrder(html, 1).size(), 1u);
        }
    }
}
