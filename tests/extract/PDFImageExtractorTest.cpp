// The extraction worker against Debian's pdfimages and our brasko, and against stand-ins of both
// that misbehave. pictures.pdf holds one JPEG-coded picture and one RGB picture with a soft
// mask, which pdfimages writes as img-000.jpg, img-001.ppm and img-002.ppm.
#include "extract/PDFImageExtractor.h"

#include "platform/MessageTarget.h"
#include "tests/support/FileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const fs::path PicturesPDF = fs::path(ORVANE_FIXTURES) / "pdf" / "pictures.pdf";
const fs::path BinFolder = ORVANE_BIN_DIR;

std::set<std::string> FolderContents(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void WriteScript(const fs::path& file, const std::string& body) {
    WriteFile(file, "#!/bin/sh\n" + body + "\n");
    fs::permissions(file, fs::perms::owner_all);
}

// A folder of stand-in tools beside our pdftohtml, which the worker asks for the permission.
fs::path ToolFolderWithPdfToHtml(const TTempFolder& temp) {
    fs::create_directories(temp / "tools");
    fs::create_symlink(BinFolder / "pdftohtml", temp / "tools" / "pdftohtml");
    return temp / "tools";
}

// A 2 x 1 pixel PPM brasko can convert.
const std::string SmallPPM = std::string("P6\n2 1\n255\n") + std::string("\xff\x00\x00\x00\x00\xff", 6);

bool IsJPEG(const fs::path& file) {
    return ReadFile(file).rfind("\xff\xd8\xff", 0) == 0;
}

int RunExtractor(const fs::path& toolFolder, const std::string& destination,
                 const fs::path& source = PicturesPDF) {
    TPDFImageExtractor extractor;
    extractor.ToolFolder = toolFolder;
    extractor.SourceFileName = source;
    extractor.DestinationPath = destination;
    return extractor.Extract();
}

class TRecordingTarget : public IMessageTarget {
public:
    void Post(unsigned messageId, std::intptr_t wParam, std::intptr_t lParam) override {
        Messages.push_back({messageId, wParam, lParam});
    }
    struct TMessage {
        unsigned Id;
        std::intptr_t WParam, LParam;
    };
    std::vector<TMessage> Messages;
};

// Replaces PATH for one test.
class TPathVariable {
public:
    explicit TPathVariable(const std::string& value) {
        if (const char* old = std::getenv("PATH"))
            FOld = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~TPathVariable() {
        if (FOld)
            ::setenv("PATH", FOld->c_str(), 1);
        else
            ::unsetenv("PATH");
    }

private:
    std::optional<std::string> FOld;
};

} // namespace

// A destination is the same folder with or without its trailing separator: pdfimages' files, the
// list file and the deletion all happen inside it, and only JPEG files are left.
TEST(PDFImageExtractor, LeavesOnlyJPEGFilesWithOrWithoutTrailingSeparator) {
    for (const char* suffix : {"/", "", "\\"}) {
        SCOPED_TRACE(std::string("destination ends with \"") + suffix + "\"");
        TTempFolder temp;
        fs::create_directory(temp / "out");
        ASSERT_EQ(RunExtractor(BinFolder, (temp / "out").string() + suffix), ExtractionFinished);
        EXPECT_EQ(FolderContents(temp / "out"),
                  (std::set<std::string>{"img-000.jpg", "img-001.jpg", "img-002.jpg"}));
        EXPECT_EQ(FolderContents(temp.Path()), std::set<std::string>{"out"});
        for (const char* name : {"img-000.jpg", "img-001.jpg", "img-002.jpg"})
            EXPECT_TRUE(IsJPEG(temp / "out" / name)) << name;
    }
}

// What the user kept in the folder: images are converted whatever the case of their extension
// and deleted only once their JPEG file is written; a file brasko cannot read stays, and so do
// the user's own list.txt and a picture whose JPEG name another image took.
TEST(PDFImageExtractor, DeletesOnlyTheImagesItConverted) {
    TTempFolder temp;
    const fs::path out = temp / "out";
    fs::create_directory(out);
    WriteFile(out / "old.ppm", SmallPPM);
    WriteFile(out / "SHOUT.PPM", SmallPPM);
    WriteFile(out / "broken.pbm", "not a picture");
    WriteFile(out / "list.txt", "the user's own list\r\n");
    WriteFile(out / "notes.txt", "notes");
    // Both become twin.jpg; only the one converted last is in it.
    WriteFile(out / "twin.ppm", SmallPPM);
    WriteFile(out / "twin.pbm", "P1\n1 1\n1\n");

    EXPECT_EQ(RunExtractor(BinFolder, out.string() + "/"), ExtractionFinished);

    std::set<std::string> left = FolderContents(out);
    std::set<std::string> expected = {"img-000.jpg", "img-001.jpg", "img-002.jpg", "old.jpg", "SHOUT.jpg",
                                      "broken.pbm",  "list.txt",    "notes.txt",   "twin.jpg"};
    ASSERT_EQ(left.count("twin.ppm") + left.count("twin.pbm"), 1u) << "one twin stays";
    left.erase("twin.ppm");
    left.erase("twin.pbm");
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadFile(out / "list.txt"), "the user's own list\r\n");
}

// Real encrypted PDFs: Debian's pdfimages would write every picture of no-copy-pictures.pdf, so the
// permission is asked before it runs, and nothing is written, converted or deleted when the PDF
// forbids copying, needs a password, cannot be read, or the permission cannot be asked at all.
TEST(PDFImageExtractor, ProtectedPDFWritesNothing) {
    const fs::path fixtures = fs::path(ORVANE_FIXTURES) / "pdf";
    struct TCase {
        const char* Name;
        fs::path Source;
        int Expected;
        bool WithPdfToHtml = true;
    };
    const TCase cases[] = {
        {"copying forbidden", fixtures / "no-copy-pictures.pdf", ExtractionCopyForbidden},
        {"password", fixtures / "password.pdf", ExtractionPasswordProtected},
        {"damaged", fixtures / "damaged.pdf", ExtractionFailed},
        {"no pdftohtml to ask", PicturesPDF, ExtractionFailed, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder temp;
        fs::create_directories(temp / "tools");
        for (const char* tool : {"pdftohtml", "brasko"})
            if (c.WithPdfToHtml || tool != std::string("pdftohtml"))
                fs::create_symlink(BinFolder / tool, temp / "tools" / tool);
        fs::create_directories(temp / "out");
        WriteFile(temp / "out" / "old.ppm", SmallPPM);
        EXPECT_EQ(RunExtractor(temp / "tools", (temp / "out").string(), c.Source), c.Expected);
        EXPECT_EQ(FolderContents(temp / "out"), std::set<std::string>{"old.ppm"});
    }
}

// pdfimages that says copying is forbidden: nothing is listed, converted or deleted.
TEST(PDFImageExtractor, CopyForbiddenTouchesNothing) {
    TTempFolder temp;
    ToolFolderWithPdfToHtml(temp);
    fs::create_directories(temp / "out");
    WriteScript(temp / "tools" / "pdfimages", std::string("echo 'Syntax Warning: something'\necho '") +
                                                  CopyForbiddenText + "' >&2\nexit 3");
    WriteScript(temp / "tools" / "brasko", "touch \"" + (temp / "brasko-ran").string() + "\"");
    WriteFile(temp / "out" / "old.ppm", SmallPPM);

    EXPECT_EQ(RunExtractor(temp / "tools", (temp / "out").string()), ExtractionCopyForbidden);
    EXPECT_EQ(FolderContents(temp / "out"), std::set<std::string>{"old.ppm"});
    EXPECT_FALSE(fs::exists(temp / "brasko-ran"));
}

// A converter that is missing or stops with an error: the extraction fails and pdfimages'
// pictures it did not convert stay as they were written.
TEST(PDFImageExtractor, ConverterFailureKeepsTheImages) {
    const std::string realBrasko = "\"" + (BinFolder / "brasko").string() + "\"";
    struct TCase {
        const char* Name;
        std::string Converter; // script body; empty: no brasko in the tool folder
        bool ConvertsOne;
    };
    const TCase cases[] = {
        {"missing", "", false},
        {"exit 1", "exit 1", false},
        {"error after the first image",
         "head -n 1 \"$1\" > \"$1.first\"\n" + realBrasko + " \"$1.first\"\nrm \"$1.first\"\nexit 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder temp;
        ToolFolderWithPdfToHtml(temp);
        fs::create_directories(temp / "out");
        if (!c.Converter.empty())
            WriteScript(temp / "tools" / "brasko", c.Converter);

        EXPECT_EQ(RunExtractor(temp / "tools", (temp / "out").string()), ExtractionFailed);
        std::set<std::string> left = FolderContents(temp / "out");
        if (!c.ConvertsOne) {
            EXPECT_EQ(left, (std::set<std::string>{"img-000.jpg", "img-001.ppm", "img-002.ppm"}));
        } else {
            // The converted image is gone, its JPEG file beside the other, unconverted one.
            EXPECT_EQ(left.size(), 3u);
            EXPECT_TRUE(left.count("img-000.jpg"));
            EXPECT_EQ(left.count("img-001.ppm") + left.count("img-002.ppm"), 1u);
            EXPECT_EQ(left.count("img-001.jpg") + left.count("img-002.jpg"), 1u);
        }
    }
}

TEST(PDFImageExtractor, MissingDestinationFails) {
    TTempFolder temp;
    EXPECT_EQ(RunExtractor(BinFolder, (temp / "missing").string()), ExtractionFailed);
    EXPECT_FALSE(fs::exists(temp / "missing"));
}

// The worker thread posts its result; without pdfimages anywhere that is -2.
TEST(PDFImageExtractor, PostsTheResultWhenPdfImagesIsMissing) {
    TTempFolder temp;
    fs::create_directories(temp / "out");
    TPathVariable path(temp.Path().string());
    TRecordingTarget target;
    EXPECT_TRUE(FindPdfImages(temp.Path()).empty());
    {
        TPDFImageExtractor extractor;
        extractor.ToolFolder = temp.Path();
        extractor.SourceFileName = PicturesPDF;
        extractor.DestinationPath = (temp / "out").string();
        extractor.MessageTarget = &target;
        extractor.Start();
        extractor.WaitFor();
        EXPECT_EQ(extractor.Result(), ExtractionToolMissing);
    }
    ASSERT_EQ(target.Messages.size(), 1u);
    EXPECT_EQ(target.Messages[0].Id, WM_EXTRACTION_DONE);
    EXPECT_EQ(target.Messages[0].WParam, ExtractionToolMissing);
    EXPECT_EQ(target.Messages[0].LParam, 0);
    EXPECT_TRUE(FolderContents(temp / "out").empty());
}

TEST(PDFImageExtractor, FindsPdfImagesInTheToolFolderFirst) {
    TTempFolder temp;
    EXPECT_EQ(FindPdfImages(temp.Path()), fs::path("/usr/bin/pdfimages")) << "poppler-utils' tool on PATH";
    WriteScript(temp / "pdfimages", "exit 0");
    EXPECT_EQ(FindPdfImages(temp.Path()), temp / "pdfimages");
    fs::permissions(temp / "pdfimages", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FindPdfImages(temp.Path()), fs::path("/usr/bin/pdfimages")) << "not executable";
}

TEST(CheckDestinationPath, CreatesTheLastFolderWithOrWithoutASeparator) {
    TTempFolder temp;
    fs::create_directory(temp / "exists");
    WriteFile(temp / "file", "");
    struct TCase {
        std::string Path;
        TDestinationCheck Expected;
        bool ExistsAfter;
    };
    const TCase cases[] = {
        {(temp / "exists").string(), TDestinationCheck::Exists, true},
        {(temp / "exists").string() + "/", TDestinationCheck::Exists, true},
        {(temp / "new").string() + "/", TDestinationCheck::Created, true},
        {(temp / "new2").string() + "\\", TDestinationCheck::Created, true},
        {(temp / "plain").string(), TDestinationCheck::Created, true},
        {(temp / "file").string(), TDestinationCheck::CreateFailed, false},
        {(temp / "no" / "sub").string() + "/", TDestinationCheck::ParentMissing, false},
        {(temp / "file").string() + "/", TDestinationCheck::CreateFailed, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(CheckDestinationPath(c.Path), c.Expected);
        EXPECT_EQ(fs::is_directory(DestinationFolder(c.Path)), c.ExistsAfter);
    }
}
