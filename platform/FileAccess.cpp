/*
 * Wraps POSIX file descriptors together with the checks made before a file is read or replaced.
 * TFileDescriptor owns one descriptor and closes it once. OpenRegularFile and ReadRegularFile
 * refuse anything but a regular file. ReplaceTarget and IsPrivateFolder inspect owners and modes
 * through lstat and stat, and FolderItself trims a folder's spelling for them.
 */
#include "platform/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TFileDescriptor::~TFileDescriptor() {
    if (FFd >= 0)
        ::close(FFd);
}

// Closes its own descriptor before taking the other's. A self-move does nothing, so the descriptor
// is never closed from under itself.
TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
    if (this != &other) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = other.Release();
    }
    return *this;
}

bool TFileDescriptor::Close() {
    // Releases first, so the destructor never closes the number again, even when close fails. An
    // empty holder closes -1 and returns false.
    return ::close(Release()) == 0;
}

std::string FileErrorText(const std::string& what, const fs::path& file, int error) {
    return what + " " + file.string() + ": " + std::strerror(error);
}

TFileDescriptor OpenRegularFile(const fs::path& file) {
    // Without blocking, so that a FIFO is refused instead of waited for.
    TFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        throw EFileError(FileErrorText("Cannot open file", file, errno));
    struct stat st {};
    // Checks the open descriptor, not the path, so the type tested is that of the file actually
    // read.
    if (::fstat(fd.Get(), &st) != 0)
        throw EFileError(FileErrorText("Cannot open file", file, errno));
    // A directory opens read-only without error, so it is refused here with EISDIR's text.
    if (S_ISDIR(st.st_mode))
        throw EFileError(FileErrorText("Cannot open file", file, EISDIR));
    if (!S_ISREG(st.st_mode))
        throw EFileError("Cannot open file " + file.string() +
                         ": it is not a regular file (a device, a pipe or a socket)");
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string ReadRegularFile(const fs::path& file) {
    TFileDescriptor fd = OpenRegularFile(file);
    std::string text;
    struct stat st {};
    // The size is only a hint for the reservation. Reading continues until read returns 0, so a
    // file that grows still comes in whole.
    if (::fstat(fd.Get(), &st) == 0 && st.st_size > 0)
        text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal that interrupts read is retried, not reported.
            if (errno == EINTR)
                continue;
            throw EFileError(FileErrorText("Cannot read file", file, errno));
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

fs::path ReplaceTarget(const fs::path& file) {
    fs::path target = file;
    struct stat link {};
    if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The rule the kernel applies to opening links (protected_symlinks): in a folder where
        // anyone may create names but only remove their own, a link is trusted only from the
        // user or the folder's owner.
        fs::path folder = file.parent_path();
        struct stat dir {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
            (dir.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid)
            throw EFileError(
                "Cannot create file " + file.string() +
                ": it is a symbolic link of another user in a shared folder; it is not followed");
        std::error_code ec;
        // If resolving fails, the link's own path is kept and checked below.
        fs::path resolved = fs::weakly_canonical(file, ec);
        if (!ec)
            target = resolved;
    }
    struct stat st {};
    // A target that does not exist yet skips these checks, since the save creates it.
    if (::stat(target.c_str(), &st) == 0) {
        // A file without any write permission is read-only even to root, who may write anything.
        if ((st.st_mode & 0222) == 0)
            throw EFileError("Cannot create file " + file.string() + ": the file is read-only");
        if (::access(target.c_str(), W_OK) != 0)
            throw EFileError(FileErrorText("Cannot create file", file, errno));
    }
    return target;
}

fs::path FolderItself(const fs::path& folder) {
    std::string text = folder.string();
    for (;;) {
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        if (text.size() > 2 && text.compare(text.size() - 2, 2, "/.") == 0)
            text.resize(text.size() - 2);
        else
            break;
    }
    // Example: "/tmp/work/./" loses "/" and then "/.", giving "/tmp/work", while "/" stays as it
    // is. A last ".." needs the file system to resolve it, and stays as spelled when that fails.
    if (text == ".." || (text.size() > 2 && text.compare(text.size() - 3, 3, "/..") == 0)) {
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(text, ec);
        if (!ec)
            return resolved;
    }
    return text;
}

bool IsPrivateFolder(const fs::path& folder) {
    struct stat st {};
    // lstat on the trimmed spelling examines a link itself, because a trailing slash would make
    // lstat follow it. The folder must belong to the effective user and have no group or other
    // permission bits.
    return ::lstat(FolderItself(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}
