#include "shell/Routines.h"

#include "platform/Ascii.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Where the name part of a path begins: after the last separator or drive colon.
std::size_t NameStart(const std::string& path) {
    std::size_t last = path.find_last_of("\\/:");
    return last == std::string::npos ? 0 : last + 1;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The name as the folder stores it. Only a file system that ignores letter case finds name
// under another spelling; there the entry that is the very same file is the spelling. On one
// that tells case apart a name means exactly that file: a name that does not exist stays as
// given, and is not taken for another file whose name differs in case.
std::string StoredName(const std::string& folder, const std::string& name) {
    std::error_code ec;
    fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    const fs::file_status status = fs::symlink_status(dir / name, ec);
    if (!fs::exists(status))
        return name;
    std::string found;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (entry == name)
            return name;
        std::error_code same;
        if (found.empty() && EqualNoCase(entry, name) && fs::equivalent(it->path(), dir / name, same))
            found = entry;
    }
    return found.empty() ? name : found;
}

std::string RealCase(const std::string& path) {
    std::size_t start = NameStart(path);
    std::string folder = path.substr(0, start);
    std::string name = path.substr(start);
    if (name.empty())
        return path;
    // A folder part made only of separators is a root ("/") or the start of a network path
    // ("\\"): it is kept as it is, so the path stays absolute.
    bool onlySeparators = !folder.empty() && folder.find_first_not_of("\\/") == std::string::npos;
    if (!onlySeparators && !folder.empty() && IsSeparator(folder.back())) {
        char separator = folder.back();
        folder.pop_back();
        folder = RealCase(folder);
        if (!folder.empty() && !IsSeparator(folder.back()))
            folder += separator;
    } else if (!onlySeparators) {
        // "C:name": the drive is kept as given; adding a separator would name another file.
        folder = RealCase(folder);
    }
    return folder + StoredName(folder, name);
}

std::string TrimControls(const std::string& s) {
    std::size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32)
        --last;
    return s.substr(first, last - first);
}

void MakeWritable(const fs::path& entry, bool isFolder) {
    std::error_code ec;
    fs::perms add = fs::perms::owner_write | fs::perms::owner_read;
    if (isFolder)
        add |= fs::perms::owner_exec; // to list and delete what is inside
    fs::permissions(entry, add, fs::perm_options::add, ec);
}

std::mutex ShellOpenMutex;
TShellOpenHandler ShellOpenHandler;

} // namespace

void DeleteFolderContents(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code statusError;
        fs::file_status status = it->symlink_status(statusError);
        if (statusError)
            continue;
        // A link is deleted as a link: never followed into another folder, never made
        // writable (that would change its target).
        bool isFolder = fs::is_directory(status);
        if (isFolder && entry.filename().string().starts_with('.'))
            continue;
        if (!fs::is_symlink(status))
            MakeWritable(entry, isFolder);
        std::error_code ignored;
        if (isFolder)
            DeleteFolderContents(entry);
        else
            fs::remove(entry, ignored);
    }
}

fs::path GetRealCasePath(const fs::path& path) {
    return fs::path(RealCase(path.string()));
}

fs::path NormalizeFileName(const std::string& name) {
    fs::path full(TrimControls(name));
    std::error_code ec;
    fs::path absolute = fs::absolute(full, ec);
    if (!ec)
        full = absolute.lexically_normal();
    return GetRealCasePath(full);
}

void SetShellOpenHandler(TShellOpenHandler handler) {
    std::lock_guard lock(ShellOpenMutex);
    ShellOpenHandler = std::move(handler);
}

bool ShellOpen(const std::string& target) {
    TShellOpenHandler handler;
    {
        std::lock_guard lock(ShellOpenMutex);
        handler = ShellOpenHandler;
    }
    return handler ? handler(target) : false;
}

std::string GetTempVariable() {
    // Without temp (a Windows habit) a folder at the root would be used, which a normal user
    // cannot write; the usual Unix variables come next.
    for (const char* variable : {"temp", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

fs::path GetTempFolder() {
    // One per user: a folder shared by every user of /tmp would be refused to all but the first.
    return fs::path(GetTempVariable()) / ("orvane_temp-" + std::to_string(::geteuid())) / "";
}

std::string ExtractFileNameOnly(const fs::path& path) {
    const std::string text = path.string();
    std::string name = text.substr(NameStart(text));
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetNumberingPrefix(int format, int number) {
    switch (format) {
    case 1:
        return std::to_string(number) + ". ";
    case 2:
        return "Q" + std::to_string(number) + ". ";
    case 3:
        return "Q" + std::to_string(number) + "\r";
    case 4:
        return "Q.";
    default:
        return {};
    }
}
