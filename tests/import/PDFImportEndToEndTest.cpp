// The whole PDF import as a user of orvanec meets it: our pdftohtml, the layout formatter, the
// scan and the export, run as the programs in the program folder. The text exports are compared
// byte for byte with the expected files beside the PDFs (tests/support/Golden.h).
#include "tests/platform/RunProgram.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Orvanec = fs::path(ORVANE_BIN_DIR) / "orvanec";
const fs::path Fixtures = fs::path(ORVANE_FIXTURES) / "pdf";

// Runs orvanec on source with the default settings (an empty configuration folder), or with the
// INI text given.
TRunResult Import(const TTempFolder& folder, const fs::path& source, const fs::path& target,
                  const std::string& ini = "") {
    fs::create_directories(folder / "conf");
    if (!ini.empty())
        std::ofstream(folder / "conf" / "orvane.ini") << ini;
    return RunProgram(folder, {Orvanec.string(), "--ini", (folder / "conf" / "orvane.ini").string(),
                               source.string(), target.string()});
}

// Whether text holds the parts in this order.
::testing::AssertionResult HoldsInOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t from = 0;
    for (const std::string& part : parts) {
        const std::size_t at = text.find(part, from);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "no \"" << part << "\" after offset " << from << " in\n"
                                                 << text;
        from = at + part.size();
    }
    return ::testing::AssertionSuccess();
}

const std::string StyleOff = "[import]\r\nAutoDetectStyle=0\r\n";

TEST(PDFImportEndToEnd, TwoPagesGiveTheirQuestionsInOrder) {
    TTempFolder folder;
    const TRunResult r = Import(folder, Fixtures / "two-pages.pdf", folder / "exam.txt");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Question 3's choices stand side by side on the page, on one line: the recognition
    // splits them. The greater-or-equal sign of question 2 is in no single-byte page: the
    // exam is UTF-8.
    EXPECT_EQ(r.Out, "questions: 4, incomplete: 0, pattern: Question NO: \\d{1,3}, style: QUESTION NO: n / A. / "
                     "Answer:, code page: UTF-8\n");

    // Markup characters and the letters beyond ASCII ("café – €", "≥") come through as text,
    // in UTF-8.
    const std::string text = ReadFile(folder / "exam.txt");
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u); // a byte-order mark says it is UTF-8
    ExpectGolden(text, Fixtures / "two-pages.expected.txt");
    // The page numbers are gone.
    EXPECT_EQ(text.find("- 1 -"), std::string::npos);
    EXPECT_EQ(text.find("- 2 -"), std::string::npos);
}

// The JPEG picture of the PDF, kept byte for byte in the work folder, is what the RTF file holds.
TEST(PDFImportEndToEnd, JpegPictureReachesTheRtfExport) {
    TTempFolder folder;
    const TRunResult r = Import(folder, Fixtures / "pictures.pdf", folder / "exam.rtf");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("questions: 2, incomplete: 0", 0), 0u) << r.Out;

    // orvanec's work folder went with it; our tool writes the same picture file again.
    fs::create_directories(folder / "html");
    ASSERT_EQ(RunProgram(folder,
                         {(fs::path(ORVANE_BIN_DIR) / "pdftohtml").string(), "-noframes", "-c",
                          (Fixtures / "pictures.pdf").string(), (folder / "html" / "pictures.html").string()})
                  .Exit,
              0);
    const std::string jpeg = ReadFile(folder / "html" / "pictures-1_1.jpg");
    ASSERT_GT(jpeg.size(), 2u);
    ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    static const char Hex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : jpeg) {
        hex += Hex[c >> 4];
        hex += Hex[c & 15];
    }
    std::string rtf;
    for (char c : ReadFile(folder / "exam.rtf"))
        if (c != '\n' && c != '\r')
            rtf += c;
    EXPECT_NE(rtf.find("{\\pict\\jpegblip\\picw32\\pich24\\picwgoal480\\pichgoal360" + hex + "}"),
              std::string::npos);
}

// Two columns read column by column: the question that the column break cuts in two stays one,
// its hyphenated word whole; TeX accents come out as letters; the running header and the numbered
// footer are gone while the dump's style is recognised, and stay when it is not.
TEST(PDFImportEndToEnd, TwoColumnsReadColumnByColumn) {
    TTempFolder folder;
    const TRunResult r = Import(folder, Fixtures / "two-columns.pdf", folder / "exam.txt");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("questions: 21, incomplete: 0", 0), 0u) << r.Out;
    const std::string text = ReadFile(folder / "exam.txt");
    ExpectGolden(text, Fixtures / "two-columns.expected.txt");
    EXPECT_EQ(text.find("Networking Exam Guide"), std::string::npos);
    EXPECT_EQ(text.find("of 3"), std::string::npos);

    const TRunResult off = Import(folder, Fixtures / "two-columns.pdf", folder / "classic.txt", StyleOff);
    ASSERT_EQ(off.Exit, 0) << off.Err;
    const std::string classic = ReadFile(folder / "classic.txt");
    ExpectGolden(classic, Fixtures / "two-columns.classic.expected.txt");
    EXPECT_NE(classic.find("Networking Exam Guide - Chapter 1: Introduction"), std::string::npos);
    EXPECT_NE(classic.find("Page 2 of 3"), std::string::npos);
}

// A watermark across a line of choices is kept out of it: its own line, which the recognition of
// the dump's style takes away as a line repeated on every page.
TEST(PDFImportEndToEnd, WatermarkStaysOutOfTheChoices) {
    TTempFolder folder;
    for (const bool style : {true, false}) {
        SCOPED_TRACE(style ? "style recognised" : "classic scan");
        const TRunResult r =
            Import(folder, Fixtures / "watermark.pdf", folder / "exam.txt", style ? "" : StyleOff);
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const std::string text = ReadFile(folder / "exam.txt");
        ExpectGolden(text, Fixtures / (style ? "watermark.expected.txt" : "watermark.classic.expected.txt"));
        // The recognition also parts the two choices that share the line.
        EXPECT_TRUE(HoldsInOrder(text, {style ? "A. Accra\r\nB. Addis Abeba\r\n" : "A. Accra B. Addis Abeba\r\n",
                                        "Answer: A\r\n"}));
        EXPECT_EQ(text.find("DRAFT") == std::string::npos, style) << text;
        if (!style)
            EXPECT_NE(text.find("\r\nDRAFT\r\n"), std::string::npos) << text;
    }
}

// The chart of sixteen tiles is one picture, the speck none; the scan behind page 2's text is left
// out; page 3, a scan without text, is named with OCR as the way out.
TEST(PDFImportEndToEnd, TilesMakeOnePictureAndScansAreReported) {
    TTempFolder folder;
    const TRunResult r = Import(folder, Fixtures / "tiles-and-scans.pdf", folder / "exam.txt");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("questions: 2, incomplete: 0", 0), 0u) << r.Out;
    EXPECT_NE(r.Err.find("Page 3 has no text layer"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("OCR"), std::string::npos) << r.Err;
    const std::string text = ReadFile(folder / "exam.txt");
    std::size_t pictures = 0;
    for (std::size_t at = text.find("<img "); at != std::string::npos; at = text.find("<img ", at + 1))
        ++pictures;
    // The chart, and page 3's scan, which is all that page shows.
    EXPECT_EQ(pictures, 2u) << text;
    ExpectGolden(text, Fixtures / "tiles-and-scans.expected.txt");
}

// A PDF of scans alone gives no questions and says why, instead of an empty success.
TEST(PDFImportEndToEnd, APdfWithoutTextFailsNamingOcr) {
    TTempFolder folder;
    const TRunResult r = Import(folder, Fixtures / "scanned.pdf", folder / "exam.txt");
    EXPECT_EQ(r.Exit, 1) << r.Out;
    EXPECT_NE(r.Err.find("No page of the PDF has a text layer"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("OCR"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(folder / "exam.txt"));
}

// A page tree that promises a page more than it has: the pages there are imported, the missing
// one is named.
TEST(PDFImportEndToEnd, APageThatCannotBeReadIsNamed) {
    TTempFolder folder;
    const TRunResult r = Import(folder, Fixtures / "lying-count.pdf", folder / "exam.txt");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("questions: 2,", 0), 0u) << r.Out;
    EXPECT_NE(r.Err.find("Page 3 is damaged and could not be read."), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("text layer"), std::string::npos) << r.Err;
}

// A scan without any text layer is read with OCR under the default settings: its questions,
// choices and answers come out as from a PDF with text. With OCR off, or without the language
// data asked for, the pages are named with what to do, and pages with text still come through.
TEST(PDFImportEndToEnd, ScansAreReadWithOcrOrNamedWithWhatToInstall) {
    struct TCase {
        const char* Name;
        const char* Fixture;
        std::vector<std::string> Options;
        int Exit;
        std::string Out;                // the start of the summary line
        std::vector<std::string> Err;   // said on standard error, in this order
        std::vector<std::string> Text;  // held by the export, in this order
    } cases[] = {
        {"default settings", "scan-questions.pdf", {}, 0, "questions: 3, incomplete: 0, pattern: ", {},
         {"Q1\rWhich protocol resolves host names to IP addresses?\r\n\r\nA. ARP\r\nB. DNS\r\nC. DHCP\r\n"
          "D. ICMP\r\n\r\nAnswer: B\r\n",
          "Q2\rWhich device forwards packets between networks?\r\n\r\nA. Hub\r\nB. Switch\r\nC. Router\r\n"
          "D. Repeater\r\n\r\nAnswer: C\r\n",
          "Q3\rWhich port does HTTPS use by default?\r\n\r\nA. 21\r\nB. 80\r\nC. 443\r\nD. 8080\r\n\r\n"
          "Answer: C\r\n"}},
        {"OCR off", "scan-questions.pdf", {"--ocr", "off"}, 1, "",
         {"No page of the PDF has a text layer: it holds pictures of text (a scan). Run OCR"}, {}},
        {"language data missing", "scan-questions.pdf", {"--ocr-languages", "eng+xx_nowhere"}, 1, "",
         {"No page of the PDF has a text layer, and OCR could not read them: Tesseract's language data for "
          "xx_nowhere is not installed; install tesseract-ocr-xx-nowhere"},
         {}},
        {"pages with text, one scan, data missing", "tiles-and-scans.pdf", {"--ocr-languages", "xx_nowhere"}, 0,
         "questions: 2, incomplete: 0",
         {"Page 3 has no text layer and could not be read with OCR, so its questions are missing: "
          "Tesseract's language data for xx_nowhere is not installed; install tesseract-ocr-xx-nowhere"},
         {"Q1\rLook at the chart:", "Q2\rWhich layer routes packets?"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        fs::create_directories(folder / "conf");
        std::vector<std::string> args{Orvanec.string(), "--ini", (folder / "conf" / "orvane.ini").string()};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.push_back((Fixtures / c.Fixture).string());
        args.push_back((folder / "exam.txt").string());
        const TRunResult r = RunProgram(folder, args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Out << r.Err;
        EXPECT_EQ(r.Out.rfind(c.Out, 0), 0u) << r.Out;
        EXPECT_TRUE(HoldsInOrder(r.Err, c.Err));
        if (c.Exit == 0) {
            EXPECT_TRUE(HoldsInOrder(ReadFile(folder / "exam.txt"), c.Text));
        } else {
            EXPECT_FALSE(fs::exists(folder / "exam.txt"));
        }
    }
}

} // namespace
