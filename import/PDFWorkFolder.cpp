#include "import/PDFWorkFolder.h"

#include "platform/Lines.h"
#include "shell/Routines.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What we know of the PDF the kept files were converted from.
struct TSourceRecord {
    std::string Path; // absolute, native encoding
    std::uintmax_t Size = 0;
    std::int64_t ModificationTime = 0; // file clock ticks
    std::string Conversion;            // the conversion's options; "" for the classic one
};

std::string ErrorText(int error) {
    return std::strerror(error);
}

fs::path AbsoluteSourcePath(const fs::path& pdfFileName) {
    std::error_code ec;
    fs::path absolute = fs::absolute(pdfFileName, ec);
    return (ec ? pdfFileName : absolute).lexically_normal();
}

// nullopt when the PDF cannot be looked at (it is gone, for instance).
std::optional<TSourceRecord> DescribeSource(const fs::path& pdfFileName) {
    std::error_code ec;
    TSourceRecord record;
    record.Path = AbsoluteSourcePath(pdfFileName).string();
    record.Size = fs::file_size(pdfFileName, ec);
    if (ec)
        return std::nullopt;
    auto time = fs::last_write_time(pdfFileName, ec);
    if (ec)
        return std::nullopt;
    record.ModificationTime = time.time_since_epoch().count();
    return record;
}

// The path goes last and runs to the end of the file: a file name may hold a line break.
void WriteSourceRecord(const fs::path& file, const TSourceRecord& record) {
    std::string text = "size=" + std::to_string(record.Size) + "\n";
    text += "mtime=" + std::to_string(record.ModificationTime) + "\n";
    // Left out for the classic conversion: the record reads as before.
    if (!record.Conversion.empty())
        text += "conversion=" + record.Conversion + "\n";
    text += "path=" + record.Path;
    SaveTextToFile(file, text);
}

bool ReadNumberLine(const std::string& text, std::size_t& pos, const std::string& key, std::string& value) {
    if (text.compare(pos, key.size(), key) != 0)
        return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos)
        return false;
    value = text.substr(pos + key.size(), end - pos - key.size());
    pos = end + 1;
    return !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
}

std::optional<TSourceRecord> ReadSourceRecord(const fs::path& file) {
    std::string text;
    try {
        text = ReadRegularFile(file);
    } catch (const EFileError&) {
        return std::nullopt;
    }
    std::size_t pos = 0;
    std::string size, time;
    if (!ReadNumberLine(text, pos, "size=", size) || !ReadNumberLine(text, pos, "mtime=", time))
        return std::nullopt;
    TSourceRecord record;
    if (text.compare(pos, 11, "conversion=") == 0) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            return std::nullopt;
        record.Conversion = text.substr(pos + 11, end - pos - 11);
        pos = end + 1;
    }
    if (text.compare(pos, 5, "path=") != 0)
        return std::nullopt;
    try {
        record.Size = std::stoull(size);
        record.ModificationTime = std::stoll(time);
        record.Path = text.substr(pos + 5);
        return record;
    } catch (const std::exception&) {
        return std::nullopt; // out of range: not a record we wrote
    }
}

bool IsRegularFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(file, ec));
}

// The kept text may be loaded again only for the PDF it came from. A PDF at the recorded
// path that has gone away leaves the kept text as the best we have.
bool KeptFilesBelongTo(const TPDFWorkFiles& files, const fs::path& pdfFileName, const std::string& conversion) {
    if (!IsRegularFile(files.HTMLFileName) || !IsRegularFile(files.PlainTextFileName))
        return false;
    const auto recorded = ReadSourceRecord(files.SourceFileName);
    if (!recorded || recorded->Path != AbsoluteSourcePath(pdfFileName).string() ||
        recorded->Conversion != conversion)
        return false;
    const auto current = DescribeSource(pdfFileName);
    if (!current) {
        std::error_code ec;
        return !fs::exists(fs::symlink_status(pdfFileName, ec));
    }
    return current->Size == recorded->Size && current->ModificationTime == recorded->ModificationTime;
}

// Opens folder itself, never a link in its place, however the path is spelled (O_NOFOLLOW
// alone follows a link named with a trailing "/"); -1 with errno set on failure.
int OpenFolderNoFollow(const fs::path& folder) {
    return ::open(FolderItself(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The name the work files share: the PDF's name, cut short where it would leave no room in the
// file system's limit for the longest name made from it ("<name>.html"
// and its pictures "<name>-<page>_<n>.jpg"). A cut name keeps a hash of the whole one.
std::string WorkFileStem(const fs::path& pdfFileName, const fs::path& workFolder) {
    constexpr std::size_t Room = 32;
    std::string name = ExtractFileNameOnly(pdfFileName);
    long nameMax = ::pathconf(workFolder.c_str(), _PC_NAME_MAX);
    const std::size_t limit =
        (nameMax > static_cast<long>(2 * Room) ? static_cast<std::size_t>(nameMax) : 255) - Room;
    if (name.size() <= limit)
        return name;
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char tail[16];
    std::snprintf(tail, sizeof tail, "~%08x", static_cast<unsigned>(hash));
    std::size_t cut = limit - std::strlen(tail);
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 character
    return name.substr(0, cut) + tail;
}

} // namespace

fs::path GetWorkFolder() {
    fs::path folder = GetTempFolder();
    // "/tmp/orvane_temp/" ends in an empty name; its parent is the folder itself.
    return folder.has_filename() ? folder : folder.parent_path();
}

void EnsurePrivateFolder(const fs::path& spelled) {
    const fs::path folder = FolderItself(spelled);
    const std::string name = folder.string();
    // mkdir does not follow a link that stands at the name; it fails with EEXIST instead.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw EWorkFolderError("Cannot create the work folder " + name + ": " + ErrorText(errno));

    TFileDescriptor fd(OpenFolderNoFollow(folder));
    if (fd.Get() < 0) {
        const int error = errno;
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            throw EWorkFolderError("The work folder " + name + " is a symbolic link; it is not used.");
        if (::lstat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            throw EWorkFolderError("The work folder " + name + " is not a folder.");
        throw EWorkFolderError("Cannot open the work folder " + name + ": " + ErrorText(error));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        throw EWorkFolderError("Cannot open the work folder " + name + ": " + ErrorText(errno));
    if (info.st_uid != ::geteuid())
        throw EWorkFolderError("The work folder " + name + " belongs to another user; it is not used.");
    // A folder of ours left more open (by hand, or by an older version) is closed again, and one
    // that a strict umask made unusable to us is opened to us alone.
    if ((info.st_mode & 0777) != 0700 && ::fchmod(fd.Get(), 0700) != 0)
        throw EWorkFolderError("Cannot make the work folder " + name + " private: " + ErrorText(errno));
}

TPDFWorkFiles PreparePDFWorkFiles(const fs::path& pdfFileName, const fs::path& workFolder,
                                  const std::string& conversion) {
    TPDFWorkFiles files;
    files.WorkFolder = workFolder;
    // Checked also when the kept text is to be loaded: it must be our own.
    EnsurePrivateFolder(workFolder);
    const std::string name = WorkFileStem(pdfFileName, workFolder);
    files.HTMLFileName = workFolder / (name + ".html");
    files.PlainTextFileName = workFolder / (name + "_plain.txt");
    files.SourceFileName = workFolder / (name + ".source");

    if (KeptFilesBelongTo(files, pdfFileName, conversion)) {
        files.Reused = true;
        return files;
    }
    DeleteFolderContents(workFolder);
    if (auto source = DescribeSource(pdfFileName)) {
        source->Conversion = conversion;
        try {
            WriteSourceRecord(files.SourceFileName, *source);
        } catch (const EFileError& e) {
            throw EWorkFolderError(std::string("Cannot write to the work folder: ") + e.what());
        }
    }
    return files;
}

void RemoveWorkFolder(const fs::path& spelled) {
    const fs::path workFolder = FolderItself(spelled);
    TFileDescriptor fd(OpenFolderNoFollow(workFolder));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || info.st_uid != ::geteuid())
        return;
    DeleteFolderContents(workFolder);
    std::error_code ignored;
    fs::remove(workFolder, ignored);
}
