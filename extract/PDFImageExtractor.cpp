#include "extract/PDFImageExtractor.h"

#include "platform/FileAccess.h"
#include "platform/MessageTarget.h"
#include "platform/Process.h"
#include "platform/ProgramPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsExecutableFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

bool HasPNMExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ppm" || ext == ".pbm";
}

std::optional<fs::file_time_type> LastWriteTime(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    fs::file_time_type time = fs::last_write_time(file, ec);
    if (ec)
        return std::nullopt;
    return time;
}

// The list brasko reads: one image path per line, CR LF after each. It gets a name of its own
// in the destination folder ("list.txt", or "list-2.txt" and so on when the user already keeps
// a file of that name there), created exclusively, and goes when the conversion is over.
class TListFile {
public:
    TListFile(const fs::path& folder, const std::vector<fs::path>& images) {
        std::FILE* file = nullptr;
        for (int n = 1; n <= 100 && !file; ++n) {
            FPath = folder / (n == 1 ? std::string("list.txt") : "list-" + std::to_string(n) + ".txt");
            file = std::fopen(FPath.c_str(), "wbx");
            if (!file && errno != EEXIST)
                break;
        }
        if (!file)
            throw EFileError(FileErrorText("Cannot create file", FPath, errno));
        bool written = true;
        for (const fs::path& image : images) {
            const std::string line = image.string() + "\r\n";
            written = written && std::fwrite(line.data(), 1, line.size(), file) == line.size();
        }
        const int error = errno;
        if (std::fclose(file) != 0 || !written) {
            const int reason = written ? errno : error;
            Remove();
            throw EFileError(FileErrorText("Unable to write to", FPath, reason));
        }
    }
    ~TListFile() { Remove(); }
    TListFile(const TListFile&) = delete;
    TListFile& operator=(const TListFile&) = delete;

    const fs::path& Path() const { return FPath; }

private:
    void Remove() {
        std::error_code ec;
        fs::remove(FPath, ec);
    }

    fs::path FPath;
};

// Deletes the images whose JPEG file brasko wrote in this run: the JPEG file is there and is
// not the one that was there before. When two images share a JPEG name (a.ppm and a.PPM),
// only the last one listed is in it, so the others stay.
void DeleteConvertedImages(const std::vector<fs::path>& images,
                           const std::vector<std::optional<fs::file_time_type>>& jpegsBefore) {
    std::map<fs::path, std::size_t> lastForJPEG;
    for (std::size_t i = 0; i < images.size(); ++i)
        lastForJPEG[fs::path(images[i]).replace_extension(".jpg")] = i;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const fs::path jpeg = fs::path(images[i]).replace_extension(".jpg");
        if (lastForJPEG[jpeg] != i)
            continue;
        std::optional<fs::file_time_type> now = LastWriteTime(jpeg);
        if (now && now != jpegsBefore[i]) {
            std::error_code ec;
            fs::remove(images[i], ec); // one that cannot go stays; its JPEG file is there
        }
    }
}

} // namespace

fs::path FindPdfImages(const fs::path& toolFolder) {
    if (!toolFolder.empty() && IsExecutableFile(toolFolder / PdfImagesName))
        return toolFolder / PdfImagesName;
    const char* pathVariable = std::getenv("PATH");
    std::string paths = pathVariable ? pathVariable : "";
    std::size_t start = 0;
    while (start <= paths.size()) {
        std::size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        // An empty entry would mean the current folder: never look there.
        if (end > start) {
            fs::path candidate = fs::path(paths.substr(start, end - start)) / PdfImagesName;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool PdfImagesAvailable() {
    return !FindPdfImages(ProgramFolder()).empty();
}

fs::path DestinationFolder(const std::string& destinationPath) {
    std::string text = destinationPath;
    while (text.size() > 1 && IsSeparator(text.back()))
        text.pop_back();
    if (text == "\\")
        text = "/";
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(text), ec);
    return ec ? fs::path(text) : absolute;
}

std::vector<fs::path> ListPNMFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code ec;
        if (!entry.is_directory(ec) && HasPNMExtension(entry.path()))
            files.push_back(entry.path());
    }
    return files;
}

TDestinationCheck CheckDestinationPath(const std::string& destinationPath) {
    std::error_code ec;
    const fs::path folder = DestinationFolder(destinationPath);
    if (fs::is_directory(folder, ec))
        return TDestinationCheck::Exists;
    // With or without a final separator the user names the same folder: make it either way,
    // or the extraction would fail on a folder that is not there.
    if (!fs::is_directory(folder.parent_path(), ec))
        return TDestinationCheck::ParentMissing;
    if (!fs::create_directory(folder, ec) || ec)
        return TDestinationCheck::CreateFailed;
    return TDestinationCheck::Created;
}

// TPDFImageExtractor

TPDFImageExtractor::~TPDFImageExtractor() {
    WaitFor();
}

int TPDFImageExtractor::Extract() {
    try {
        FResult = RunTools();
    } catch (...) {
        FResult = ExtractionFailed;
    }
    return FResult;
}

void TPDFImageExtractor::Execute() {
    Extract();
    if (MessageTarget)
        MessageTarget->Post(WM_EXTRACTION_DONE, FResult, 0);
}

int TPDFImageExtractor::RunTools() {
    const fs::path toolFolder = ToolFolder.empty() ? ProgramFolder() : ToolFolder;
    const fs::path pdfImages = FindPdfImages(toolFolder);
    if (pdfImages.empty())
        return ExtractionToolMissing;

    // Absolute paths, so that no name is taken for an option of the tools.
    const fs::path folder = DestinationFolder(DestinationPath);
    const fs::path source = fs::absolute(SourceFileName);
    // The permission first, so that nothing is written when copying is forbidden. A PDF our tool
    // cannot read at all is an error here too: the PDF import could not read it either.
    std::string output;
    switch (
        ExecuteCommand({(toolFolder / PermissionToolName).string(), "-checkcopy", source.string()}, output)) {
    case 0:
        break;
    case 3:
        return ExtractionCopyForbidden;
    case 4:
        return ExtractionPasswordProtected;
    default:
        return ExtractionFailed;
    }
    output.clear();
    ExecuteCommand({pdfImages.string(), "-j", source.string(), (folder / "img").string()}, output);
    if (output.find(CopyForbiddenText) != std::string::npos)
        return ExtractionCopyForbidden;

    const std::vector<fs::path> images = ListPNMFiles(folder);
    std::vector<std::optional<fs::file_time_type>> jpegsBefore;
    for (const fs::path& image : images)
        jpegsBefore.push_back(LastWriteTime(fs::path(image).replace_extension(".jpg")));

    bool converted = false;
    {
        TListFile list(folder, images);
        std::string ignored;
        try {
            converted =
                ExecuteCommand({(toolFolder / ConverterName).string(), list.Path().string()}, ignored) == 0;
        } catch (const EProcessError&) {
            // No converter: the images stay as pdfimages wrote them and the user is told.
        }
    }
    DeleteConvertedImages(images, jpegsBefore);
    return converted ? ExtractionFinished : ExtractionFailed;
}
