// The whole PDF import as a user of orvanec meets it: our pdftohtml, the layout formatter, the
// scan and the export, run as the programs in the program folder.
#include "tests/platform/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Orvanec = fs::path(ORVANE_BIN_DIR) / "orvanec";
const fs::path Fixtures = fs::path(ORVANE_FIXTURES) / "pdf";

// Runs orvanec on source with the default settings (an empty configuration folder).
TRunResult Import(const TTempFolder& folder, const fs::path& source, const fs::path& target) {
    fs::create_directories(folder / "conf");
    return RunProgram(folder, {Orvanec.string(), "--ini", (folder / "conf" / "orvane.ini").string(),
                               source.string(), target.string()});
}

TEST(PDFImportEndToEnd, TwoPagesGiveTheirQuestionsInOrder) {
    TTempFolder folder;
    const TRunResult r = Import(folder, Fixtures / "two-pages.pdf", folder / "exam.txt");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Question 3's choices stand side by side on the page, on one line: the recognition
    // splits them.
    EXPECT_EQ(r.Out, "questions: 4, incomplete: 0, pattern: Question NO: \\d{1,3}, style: QUESTION NO: n / A. / Answer:\n");

    const std::string text = ReadWholeFile(folder / "exam.txt");
    const std::string questions[] = {
        "Q1\rWhich service maps names & ports to <addresses> for a \"client\"?\r\n\r\n"
        "A. ARP\r\nB. DNS\r\nC. DHCP\r\nD. ICMP\r\n\r\nAnswer: B\r\n\r\n"
        "Explanation:\r\nDNS resolves host names, caf\xE9 \x96 \x80"
        "5 per query.\r\n",
        "Q2\rWhich value is ? 10?\r\n\r\nA. 7\r\nB. 12\r\n\r\nAnswer: B\r\n",
        "Q3\rWhich value measures delay?\r\n\r\nA. Latency\r\nB. Throughput\r\n\r\nAnswer: A\r\n",
        "Q4\rWhich layer routes packets?\r\n\r\nA. Network\r\nB. Session\r\n\r\nAnswer: A\r\n",
    };
    std::size_t from = 0;
    for (const std::string& question : questions) {
        const std::size_t at = text.find(question, from);
        ASSERT_NE(at, std::string::npos) << question << "\nin\n" << text;
        from = at + question.size();
    }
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
    const std::string jpeg = ReadWholeFile(folder / "html" / "pictures-1_1.jpg");
    ASSERT_GT(jpeg.size(), 2u);
    ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    static const char Hex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : jpeg) {
        hex += Hex[c >> 4];
        hex += Hex[c & 15];
    }
    std::string rtf;
    for (char c : ReadWholeFile(folder / "exam.rtf"))
        if (c != '\n' && c != '\r')
            rtf += c;
    EXPECT_NE(rtf.find("{\\pict\\jpegblip\\picw32\\pich24\\picwgoal480\\pichgoal360" + hex + "}"),
              std::string::npos);
}

} // namespace
