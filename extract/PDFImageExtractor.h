#pragma once
// The worker of the Extract Images tool: pdfimages writes the PDF's images into the destination
// folder (JPEG-coded ones as .jpg, the rest as PPM or PBM files), brasko turns the PPM and PBM
// files into JPEG files beside them, and the PPM and PBM files it converted are deleted, so the
// folder ends up holding JPEG files. The end is posted as WM_EXTRACTION_DONE with the result.
#include "platform/Thread.h"

#include <filesystem>
#include <string>
#include <vector>

class IMessageTarget;

// What pdfimages prints when the PDF forbids copying its images.
inline constexpr const char* CopyForbiddenText =
    "Error: Copying of images from this document is not allowed.";

// Results, posted as wParam of WM_EXTRACTION_DONE.
constexpr int ExtractionFinished = 1;
constexpr int ExtractionFailed = 0;
constexpr int ExtractionCopyForbidden = -1;
constexpr int ExtractionToolMissing = -2;
constexpr int ExtractionPasswordProtected = -3; // the PDF cannot be opened without a password

inline constexpr const char* PdfImagesName = "pdfimages";
inline constexpr const char* ConverterName = "brasko";
// Our pdftohtml, asked for the PDF's copy permission before pdfimages runs: Debian's pdfimages
// writes the images of a PDF that forbids copying all the same.
inline constexpr const char* PermissionToolName = "pdftohtml";

// pdfimages in toolFolder, else the first executable of that name on PATH; empty when there is
// none. The Extract Images command checks this before it opens the dialog.
std::filesystem::path FindPdfImages(const std::filesystem::path& toolFolder);
bool PdfImagesAvailable(); // FindPdfImages(ProgramFolder()) found one

// The folder a destination text names: without its trailing separators ('/' or '\'), made
// absolute against the current folder.
std::filesystem::path DestinationFolder(const std::string& destinationPath);

// The PPM and PBM files directly in folder (extension .ppm or .pbm in any case: brasko reads
// them all), in the order the file system lists them.
std::vector<std::filesystem::path> ListPNMFiles(const std::filesystem::path& folder);

// The dialog's check of the destination before an extraction starts.
enum class TDestinationCheck {
    Exists,        // an existing folder
    Created,       // missing, and its last folder has been created
    ParentMissing, // "The specified path doesn't exist."
    CreateFailed,  // "Unable to create a directory."
};
// Creates the last folder of a missing destination when its parent folder exists, whether the
// text ends with '/' or '\' or not. The current folder is not touched.
TDestinationCheck CheckDestinationPath(const std::string& destinationPath);
inline bool DestinationCheckPassed(TDestinationCheck check) {
    return check == TDestinationCheck::Exists || check == TDestinationCheck::Created;
}

class TPDFImageExtractor : public TThread {
public:
    TPDFImageExtractor() = default;
    ~TPDFImageExtractor() override;

    std::filesystem::path SourceFileName;
    std::string DestinationPath;            // as typed; a trailing separator is optional
    IMessageTarget* MessageTarget = nullptr; // receives WM_EXTRACTION_DONE; not owned
    // Where pdfimages is looked up first and where brasko and pdftohtml must be: the program
    // folder unless set (tests point it elsewhere).
    std::filesystem::path ToolFolder;

    // The body on the calling thread: the result, never an exception. Execute runs it and posts.
    int Extract();
    int Result() const { return FResult; }

protected:
    void Execute() override;

private:
    int RunTools();

    int FResult = ExtractionFailed;
};
