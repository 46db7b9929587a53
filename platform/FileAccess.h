#pragma once
// Files as every part of the program opens, reads and replaces them. Only regular files are read:
// a FIFO waits for a writer that may never come, and a device such as /dev/zero feeds a reader
// without end. Errors name the file and the system's reason. A save replaces a file only where
// the user may write it, and never through a link that another user could have planted.
#include <filesystem>
#include <stdexcept>
#include <string>

class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns a file descriptor; -1 holds none.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd = -1) : FFd(fd) {}
    ~TFileDescriptor();
    TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    int Release() {
        int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Closes now; false (errno set) when the close reports an error, as a full disk may.
    bool Close();

private:
    int FFd;
};

// "<what> <file>: <the system's text for error>".
std::string FileErrorText(const std::string& what, const std::filesystem::path& file, int error);

// Opens file for reading. Raises EFileError when it cannot be opened or is not a regular file.
TFileDescriptor OpenRegularFile(const std::filesystem::path& file);
// The whole content of a regular file. Raises EFileError.
std::string ReadRegularFile(const std::filesystem::path& file);

// The file that a save to file replaces: file itself, or the file that a symbolic link there
// points to. Raises EFileError when the save must not happen: the file is read-only (mode 0444,
// or not writable by the user), or it is a link in a shared sticky folder such as /tmp that
// belongs neither to the user nor to the folder's owner, so another user may have planted it.
std::filesystem::path ReplaceTarget(const std::filesystem::path& file);

// folder spelled without trailing separators or "." names, so that its last name is the folder
// itself ("/tmp/work/" and "/tmp/work/." give "/tmp/work"; a last ".." is resolved).
std::filesystem::path FolderItself(const std::filesystem::path& folder);

// Whether folder (its last name not followed when it is a link) is a folder of the user's that no
// one else may enter.
bool IsPrivateFolder(const std::filesystem::path& folder);
