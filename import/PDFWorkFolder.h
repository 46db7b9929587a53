#pragma once
// The work folder of PDF imports (orvane_temp in the temporary folder) and the names of the
// files an import keeps there. The desktop controller and orvanec both prepare an import here,
// so the two decide alike whether the text of an earlier conversion may be loaded again.
//
// The folder is private to the user: created with mode 0700, never used through a symbolic
// link, refused when it belongs to someone else. A shared /tmp would otherwise let another
// user plant the text we load or redirect the files we write.
#include <filesystem>
#include <stdexcept>
#include <string>

class EWorkFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GetTempFolder() without the trailing separator.
std::filesystem::path GetWorkFolder();

struct TPDFWorkFiles {
    std::filesystem::path WorkFolder;
    std::filesystem::path HTMLFileName;      // <folder>/<name>.html, written by pdftohtml
    std::filesystem::path PlainTextFileName; // <folder>/<name>_plain.txt, read into the exam
    std::filesystem::path SourceFileName;    // <folder>/<name>.source: which PDF the two came from
    bool Reused = false;                     // both files are kept from an earlier conversion
};

// Forms the names for pdfFileName (name = its name without folder and extension, cut short
// with a hash of it where the names made from it would not fit the file system's limit). When the
// folder holds both files, converted from this very PDF (same absolute path, size and
// modification time; or a PDF at that path that no longer exists), it is left alone and the
// kept text is loaded again: a Refresh does not convert again. Otherwise the folder is emptied
// (or created) and the PDF recorded, so that it is converted again. Raises EWorkFolderError
// when the folder cannot be made or used safely. conversion names the options the conversion
// ran with beside the PDF (OCR and its languages; "" for the classic one): a text converted
// with others is not loaded again, so that a change of them shows at the next Refresh.
TPDFWorkFiles PreparePDFWorkFiles(const std::filesystem::path& pdfFileName,
                                  const std::filesystem::path& workFolder = GetWorkFolder(),
                                  const std::string& conversion = {});

// Creates the folder private to the user or checks one that exists (a real folder, ours, mode
// 0700, which it sets on a folder of ours that has another mode). Raises EWorkFolderError.
void EnsurePrivateFolder(const std::filesystem::path& folder);

// At exit: empties and removes the folder; a failure to remove it is ignored. A folder that is
// a link or not ours is left alone.
void RemoveWorkFolder(const std::filesystem::path& workFolder = GetWorkFolder());
