// The exam's text and RTF export, and the RTF writer they rest on, checked byte for byte
// where the format is ours and through a real RTF reader (unrtf) where it is not.
#include "model/Exam.h"

#include "ExamTestSupport.h"
#include "WorkFolder.h"
#include "platform/RichDocument.h"
#include "platform/RtfWriter.h"
#include "tests/support/FileSupport.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <variant>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The text of each paragraph, and whether every text item is in style 0 and every paragraph in
// paragraph style 0.
struct TParagraphs {
    // One entry per paragraph: its text items concatenated, with "[picture]" for each picture.
    TStrings Texts;
    // Starts true and turns false for good at the first paragraph or text item in another style.
    bool PlainStyles = true;
};

// Items other than text or pictures add nothing to the paragraph's text.
TParagraphs ParagraphsOf(const TRichDocument& document) {
    TParagraphs result;
    for (const TParagraph& p : document.Paragraphs()) {
        std::string text;
        result.PlainStyles = result.PlainStyles && p.Style == ParaStyleLeft;
        for (const TItem& item : p.Items) {
            if (const auto* t = std::get_if<TTextItem>(&item)) {
                text += t->Text;
                result.PlainStyles = result.PlainStyles && t->Style == TextStyleNormal;
            } else if (std::holds_alternative<TPicture>(item)) {
                text += "[picture]";
            }
        }
        result.Texts.push_back(text);
    }
    return result;
}

// A real RTF reader: unrtf, run in folder (it writes the pictures it finds there). Empty when
// unrtf is not installed.
std::string Unrtf(const fs::path& rtf, const char* mode, const fs::path& folder) {
    // Changing into folder first makes unrtf write the pictures it extracts there. Its error
    // output is discarded.
    const std::string command =
        "cd '" + folder.string() + "' && unrtf " + mode + " '" + rtf.string() + "' 2>/dev/null";
    std::string output;
    // If the pipe cannot be opened, the output stays empty.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Reads until end of stream, so the whole output is kept however long.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// "command -v" exits with 0 only when unrtf is found on the path.
bool HaveUnrtf() {
    return std::system("command -v unrtf >/dev/null 2>&1") == 0;
}

// Files may grow to at most limit bytes while it lives: a write past it fails (EFBIG) as on
// a full disk, also for root, whom a read-only folder would not stop.
class TFileSizeLimit {
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process. Only the soft limit is lowered, and the hard limit is kept so the old value can be
    // restored.
    explicit TFileSizeLimit(rlim_t limit) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        rlimit limited = FSaved;
        limited.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The old limit comes back before the old handler, so no write can raise the signal once the
    // default handler is back.
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    // The limits in force before, restored by the destructor.
    rlimit FSaved{};
    void (*FOldHandler)(int);
};

// Question 1 has choices, an answer and two explanation lines. Question 2 has only text, so its
// export shows an empty "Answer: ".
const TStrings TwoQuestions = {"Intro line", "Question 1 What is X?", "A. one",       "B. two",
                               "Answer: B",  "Because one.",          "Because two.", "Question 2 Text"};

class ExportTest : public ::testing::Test {
protected:
    // As in the exam tests, the exam points at settings that outlive it.
    ExportTest() : Settings(TestSettings()) { Exam.Settings = &Settings; }

    void Scan(TStrings lines) { Exam.Scan(lines); }
    // Saves into the temporary folder and returns the file's bytes, printing the exam's last error
    // if the save fails.
    std::string SaveText() {
        const fs::path file = Folder / "out.txt";
        EXPECT_TRUE(Exam.SaveToTxt(file)) << Exam.LastError();
        return ReadFile(file);
    }
    // Builds the rich document in memory, the same content the RTF export writes, and reduces it
    // to paragraph texts.
    TParagraphs Document() {
        TRichDocument document;
        EXPECT_TRUE(Exam.BuildDocument(document)) << Exam.LastError();
        return ParagraphsOf(document);
    }

    // The picture tags of the source are looked up in this folder, so test pictures are written
    // into it.
    TWorkFolder Work; // the pictures' folder
    TTempFolder Folder;
    TFormatterSettings Settings;
    TExam Exam;
};

// Each numbering format puts its own prefix before a question's text; format 3 puts a bare CR
// after "Q1", and format 4 gives "Q." without a number. The same scan is saved once per format.
TEST_F(ExportTest, TextFileByteForByteInEveryNumberingFormat) {
    struct {
        int Format;
        const char* First; // the start of the first and of the second question
        const char* Second;
    } cases[] = {
        {0, "", ""},         {1, "1. ", "2. "}, {2, "Q1. ", "Q2. "},
        {3, "Q1\r", "Q2\r"}, {4, "Q.", "Q."},   {5, "", ""},
    };
    Scan(TwoQuestions);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        Settings.ExportNumberingFormat = static_cast<std::uint8_t>(c.Format);
        // Description line, then each question: its line, a blank, the choices, a blank, the
        // answer, a blank, the explanation lines and a blank. Question 2 has no choices, its empty
        // answer is followed by a blank, and the file ends in three more empty lines.
        const std::string expected = std::string("Intro line\r\n") + c.First +
                                     "What is X?\r\n\r\nA. one\r\nB. two\r\n\r\nAnswer: B\r\n\r\n"
                                     "Because one.\r\nBecause two.\r\n\r\n" +
                                     c.Second + "Text\r\n\r\nAnswer: \r\n\r\n\r\n\r\n";
        EXPECT_EQ(SaveText(), expected);
    }
    // A save leaves the exam as it was: no prefixes, the scan's numbers.
    EXPECT_EQ(Exam.Question(1).GetPrefix(), "");
    EXPECT_EQ(Exam.Question(1).Number(), 2);
    EXPECT_FALSE(Exam.Question(1).Exporting());
}

// With incomplete questions left out, the question without choices or answer is dropped from both
// exports. The text renumbers the rest 1 and 2, while the document keeps the scan's 3.
TEST_F(ExportTest, IncompleteQuestionsAreRenumberedInTextButNotInRtf) {
    Settings.ExportNumberingFormat = 1;
    Settings.ExportIncompleteQuestions = false;
    Scan({"Question 1 First?", "A. a", "B. b", "Answer: A", "Question 2 Incomplete?", "Question 3 Third?",
          "A. a", "B. b", "Answer: B"});
    const std::string text = SaveText();
    EXPECT_NE(text.find("\r\n1. First?\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n2. Third?\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Incomplete"), std::string::npos);

    const TStrings paragraphs = Document().Texts;
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), "1. First?"), 1);
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), "3. Third?"), 1);
    for (const std::string& p : paragraphs)
        EXPECT_EQ(p.find("Incomplete"), std::string::npos);
}

// The document holds the same lines as the text export, one paragraph each, all in the plain text
// and paragraph styles.
TEST_F(ExportTest, DocumentHoldsTheParagraphsOfEachQuestionInPlainStyles) {
    Settings.ExportNumberingFormat = 2;
    Scan(TwoQuestions);
    const TParagraphs document = Document();
    EXPECT_EQ(document.Texts,
              (TStrings{"Intro line", "Q1. What is X?", "", "A. one", "B. two", "", "Answer: B", "",
                        "Because one.", "Because two.", "Q2. Text", "", "Answer: ", ""}));
    EXPECT_TRUE(document.PlainStyles);
}

// An empty description still gives a leading empty line when it is exported, and none when it is
// not. Without questions only the description is written. The "Q1\r" prefix shows that the default
// numbering is format 3.
TEST_F(ExportTest, DescriptionRules) {
    struct {
        const char* Name;
        bool ExportDescription;
        TStrings Source;
        std::string TextStart;
        TStrings FirstParagraphs;
    } cases[] = {
        {"empty description on", true, {"Question 1 Q?"}, "\r\nQ1\rQ?\r\n", {"Q1\rQ?"}},
        {"description off", false, {"Intro", "Question 1 Q?"}, "Q1\rQ?\r\n", {"Q1\rQ?"}},
        {"no questions", true, {"Intro", "", "more"}, "Intro\r\n\r\nmore\r\n", {"Intro", "", "more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings.ExportDescription = c.ExportDescription;
        Scan(c.Source);
        const std::string text = SaveText();
        EXPECT_EQ(text.substr(0, c.TextStart.size()), c.TextStart);
        const TStrings paragraphs = Document().Texts;
        ASSERT_GE(paragraphs.size(), c.FirstParagraphs.size());
        EXPECT_EQ(TStrings(paragraphs.begin(), paragraphs.begin() + c.FirstParagraphs.size()),
                  c.FirstParagraphs);
    }
    // The whole file is checked here, not only its start: nothing follows the description.
    Settings.ExportDescription = true;
    Scan({"Intro", "", "more"});
    EXPECT_EQ(SaveText(), "Intro\r\n\r\nmore\r\n"); // only the description line
}

TEST_F(ExportTest, FailedSaveLeavesTheOldFile) {
    // A picture that is not a JPEG fails the RTF export; a file that cannot grow fails both.
    WriteFile(Work.Work() / "bad.jpg", "not a picture");
    struct {
        const char* Name;
        bool Rtf;
        bool BadPicture;
        bool SizeLimit;
    } cases[] = {
        {"text, disk full", false, false, true},
        {"RTF, disk full", true, false, true},
        {"RTF, picture not a JPEG", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        const fs::path target = folder / (c.Rtf ? "exam.rtf" : "exam.txt");
        WriteFile(target, "old contents");
        TStrings source = TwoQuestions;
        // Fifty more questions make the export far larger than the 200-byte limit.
        for (int k = 0; k < 50; ++k)
            source.push_back("Question 3 A longer question text that makes the file grow past the limit?");
        if (c.BadPicture)
            source.push_back("<img src=\"bad.jpg\" width=\"3\" height=\"2\">");
        Scan(source);
        bool saved;
        {
            // The limit lives only inside this block, so the checks and the second save below run
            // without it.
            std::optional<TFileSizeLimit> limit;
            if (c.SizeLimit)
                limit.emplace(200);
            // The old file must survive both the write that runs out of room and the picture that
            // cannot be embedded.
            saved = c.Rtf ? Exam.SaveToRtf(TRVStyle(), target) : Exam.SaveToTxt(target);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(Exam.LastError().empty());
        EXPECT_EQ(ReadFile(target), "old contents");
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
        // The exam can still be saved.
        EXPECT_EQ(Exam.Question(0).GetPrefix(), "");
        // The bad picture would fail again, so only the size-limit cases save a second time.
        if (!c.BadPicture) {
            EXPECT_TRUE(c.Rtf ? Exam.SaveToRtf(TRVStyle(), target) : Exam.SaveToTxt(target));
            EXPECT_NE(ReadFile(target), "old contents");
        }
    }
}

// Each save reports one status text and progress from 0 to 1 of 1. The scan's own reports are
// cleared first.
TEST_F(ExportTest, SavesReportStatusAndProgress) {
    std::vector<std::string> status;
    std::vector<std::pair<int, int>> progress;
    Exam.OnStatus = [&](TExam&, const std::string& text) { status.push_back(text); };
    Exam.OnProgress = [&](TExam&, int position, int maximum) { progress.emplace_back(position, maximum); };
    Scan(TwoQuestions);
    status.clear();
    progress.clear();
    ASSERT_TRUE(Exam.SaveToTxt(Folder / "a.txt"));
    ASSERT_TRUE(Exam.SaveToRtf(TRVStyle(), Folder / "a.rtf"));
    EXPECT_EQ(status, (std::vector<std::string>{"Saving to text file...", "Saving to RTF file..."}));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {0, 1}, {1, 1}}));
}

// The second question holds an ANSI é, braces and a backslash, characters the RTF writer must
// escape for a reader to get them back.
TEST_F(ExportTest, RtfOpensInARealReaderWithItsTextAndPicture) {
    if (!HaveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    // The picture is copied into the pictures folder where the tag's file name is looked up.
    fs::copy_file(fs::path(ORVANE_FIXTURES) / "model" / "picture.jpg", Work.Work() / "picture.jpg");
    Settings.ExportNumberingFormat = 1;
    Scan({"Intro line", "Question 1 What is shown?", "<img src=\"picture.jpg\" width=\"3\" height=\"2\">",
          "A. a cat", "B. a dog", "Answer: B", "Because it barks.", "Question 2 Caf\xe9 {braces} \\slash?",
          "A. x", "B. y", "Answer: A"});
    const fs::path rtf = Folder / "exam.rtf";
    ASSERT_TRUE(Exam.SaveToRtf(TRVStyle(), rtf)) << Exam.LastError();

    const std::string text = Unrtf(rtf, "--text", Folder.Path());
    // The check for the second question stops before the é, which is checked in the HTML form as
    // &eacute;.
    for (const char* expected : {"Intro line", "1. What is shown?", "A. a cat", "B. a dog", "Answer: B",
                                 "Because it barks.", "2. Caf", "{braces} \\slash?", "Answer: A"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The HTML form names the picture and writes it out: the very JPEG file we embedded.
    const std::string html = Unrtf(rtf, "--html", Folder.Path());
    // unrtf names the first picture pict001.jpg and writes it into the folder. Its bytes must
    // equal the source file's.
    EXPECT_NE(html.find("<img src=\"pict001.jpg\""), std::string::npos) << html;
    EXPECT_EQ(ReadFile(Folder / "pict001.jpg"), ReadFile(Work.Work() / "picture.jpg"));
    EXPECT_NE(html.find("Caf&eacute;"), std::string::npos) << html;
}

// The writer itself, on what the exam export does not produce: bold text, centred paragraphs,
// tables, and the bytes of the control words that carry the picture.
TEST(RtfWriterTest, StylesTablesAndPicturesAsRtf) {
    TRichDocument document;
    document.AddText("Bold ", TextStyleBold, true, ParaStyleCentered);
    document.AddText("normal", TextStyleNormal, false);
    // One row of two cells, each with a document of its own.
    auto table = std::make_unique<TTable>(1, 2);
    table->Cell(0, 0).Document.AddText("left cell", TextStyleNormal, true);
    table->Cell(0, 1).Document.AddText("right cell", TextStyleNormal, true);
    document.AddTable(std::move(table));
    TPicture picture = TPicture::LoadJpeg(fs::path(ORVANE_FIXTURES) / "model" / "picture.jpg");
    // The bytes are copied out before the picture is moved into the document.
    const std::string jpeg = *picture.Data;
    document.AddPicture(std::move(picture), true);
    // A tab and the ANSI byte 0x80, which the RTF must carry as \tab and \'80.
    document.AddText("Tab\there \x80uro", TextStyleNormal, true);

    const std::string rtf = DocumentToRtf(document);
    // rfind from position 0 tests that the RTF starts with this header.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_NE(rtf.find("\\fswiss\\fcharset0 Arial;"), std::string::npos);
    EXPECT_NE(rtf.find("\\qc {\\f0\\fs20\\b Bold }"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\tab here \\'80uro"), std::string::npos);
    // The picture: its size in pixels and twips, then the JPEG file's bytes in hexadecimal.
    const std::size_t pict = rtf.find("{\\pict\\jpegblip\\picw3\\pich2\\picwgoal45\\pichgoal30\n");
    ASSERT_NE(pict, std::string::npos) << rtf;
    std::string hex;
    // The hex digits run from the line after the picture header to the closing brace, and the line
    // breaks between them are skipped.
    for (std::size_t i = rtf.find('\n', pict) + 1; rtf[i] != '}'; ++i)
        if (rtf[i] != '\n')
            hex += rtf[i];
    std::string bytes;
    // Each pair of hex digits is one byte of the embedded JPEG.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(bytes, jpeg);

    // The byte checks above have already run when this skips.
    if (!HaveUnrtf())
        GTEST_SKIP() << "unrtf is not installed";
    TTempFolder folder;
    SaveDocumentToRtf(document, folder / "doc.rtf");
    const std::string html = Unrtf(folder / "doc.rtf", "--html", folder.Path());
    EXPECT_NE(html.find("<b>Bold </b>"), std::string::npos) << html;
    EXPECT_NE(html.find("<table"), std::string::npos);
    EXPECT_NE(html.find("left cell"), std::string::npos);
    EXPECT_NE(html.find("right cell"), std::string::npos);
    // The picture unrtf writes out equals the JPEG that was embedded.
    EXPECT_EQ(ReadFile(folder / "pict001.jpg"), jpeg);
}

} // namespace
