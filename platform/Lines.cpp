#include "platform/Lines.h"

#include "platform/TempFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Closes a descriptor and removes a temporary file unless told that it has been renamed.
class TTempFile {
public:
    TTempFile(int fd, std::string name) : FFd(fd), FName(std::move(name)) {}
    ~TTempFile() {
        FFd.Close();
        if (!FKept)
            ::unlink(FName.c_str());
    }
    int Fd() const { return FFd.Get(); }
    const std::string& Name() const { return FName; }
    bool Close() { return FFd.Close(); }
    void Keep() { FKept = true; }

private:
    TFileDescriptor FFd;
    std::string FName;
    bool FKept = false;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

std::string LinesText(const TStrings& lines) {
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

TStrings SplitLines(std::string_view text) {
    TStrings lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && IsTrimmed(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && IsTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

bool IsBlank(std::string_view s) {
    for (char c : s)
        if (!IsTrimmed(c))
            return false;
    return true;
}

TStrings LoadLinesFromFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec))
        return {};
    std::string text = ReadRegularFile(file);
    auto nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return SplitLines(text);
}

void SaveLinesToFile(const fs::path& file, const TStrings& lines) {
    SaveTextToFile(file, LinesText(lines));
}

namespace {

constexpr std::string_view TemporaryProgram = "orvane";

// The process's umask, read without setting it: umask(0) and back would let a file that another
// thread creates meanwhile come out writable by everyone.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    return 022; // the usual one, where the kernel does not say
}

} // namespace

void SaveTextToFile(const fs::path& file, std::string_view text) {
    // Through a link the file it points to is replaced, not the link.
    const fs::path target = ReplaceTarget(file);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    RemoveStaleTemporaryFiles(folder, TemporaryProgram);
    std::string pattern = (folder / TemporaryFileName(TemporaryProgram, "XXXXXX")).string();
    int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        throw EFileError(FileErrorText("Cannot create file", file, errno));
    TTempFile temp(fd, pattern);

    // mkstemp makes the file private; keep the mode of the file we replace, or the usual
    // mode of a new file.
    struct stat st;
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = 0666 & ~CurrentUmask();
    }
    ::fchmod(temp.Fd(), mode);

    // The system's reason goes with the error: a full disk is told as such.
    if (!WriteAll(temp.Fd(), text) || ::fsync(temp.Fd()) != 0 || !temp.Close() ||
        ::rename(temp.Name().c_str(), target.c_str()) != 0)
        throw EFileError(FileErrorText("Unable to write to", file, errno));
    temp.Keep();
}
