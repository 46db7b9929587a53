/*
 * Implements the converter's file access. A TByteStream reads either from a block of memory, where
 * FHandle stays -1 and FPos and FEnd span the block, or from a file descriptor through a 64 KiB
 * buffer that Fill refills. For a file, FUnread caps the bytes read at the size the file had when
 * it was opened. A TReplacingFile creates a fresh temporary file in the target's folder, and the
 * caller writes through Stream(). Commit flushes, closes and renames it over the target; the
 * destructor removes the temporary file unless Commit got that far.
 */
#include "converter/FileStream.h"

#include "platform/TempFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Get and small reads are served from a buffer of this size; only a Read asking for more than the
// buffer holds reads the file directly.
constexpr std::size_t BufferSize = 64 * 1024;

} // namespace

// For example, ("Cannot open file", "a.ppm", ENOENT) gives Cannot open file "a.ppm". followed by
// strerror's text for ENOENT.
std::string FileErrorMessage(const char* what, const std::filesystem::path& file, int err) {
    return std::string(what) + " \"" + file.string() + "\". " + std::strerror(err);
}

TByteStream::TByteStream(const std::filesystem::path& file) : FFile(file) {
    // Opened without blocking, so that a named pipe is refused instead of waited for.
    FHandle = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FHandle < 0)
        throw EFOpenError(FileErrorMessage("Cannot open file", file, errno));
    struct stat st;
    std::string problem;
    if (::fstat(FHandle, &st) != 0)
        problem = FileErrorMessage("Cannot open file", file, errno);
    else if (S_ISDIR(st.st_mode))
        problem = FileErrorMessage("Cannot open file", file, EISDIR);
    else if (!S_ISREG(st.st_mode))
        problem = "Cannot open file \"" + file.string() + "\". Not a regular file";
    // A constructor that throws runs no destructor, so the descriptor must be closed here or it
    // would leak.
    if (!problem.empty()) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError(problem);
    }
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    // The size is fixed now: bytes appended later are never read, and Remaining() reports no more
    // than this.
    FUnread = static_cast<std::uint64_t>(st.st_size);
    FBuffer.resize(BufferSize);
    // The buffer starts empty, so the first Get calls Fill.
    FPos = FEnd = FBuffer.data();
}

// A memory stream keeps FHandle at -1 and FUnread at 0: Fill returns false and Read never reaches
// ReadFile.
TByteStream::TByteStream(std::string_view data)
    : FPos(reinterpret_cast<const std::uint8_t*>(data.data())), FEnd(FPos + data.size()) {}

TByteStream::~TByteStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

std::size_t TByteStream::ReadFile(std::uint8_t* dest, std::size_t count) {
    // For example, with 100 bytes left in the file, a request for 65536 bytes reads at most 100.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, FUnread));
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(FHandle, dest + done, count - done);
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            throw EReadError(FileErrorMessage("Cannot read file", FFile, errno));
        }
        if (n == 0) { // the file has become shorter since it was opened
            // Zeroing FUnread stops later Fill calls and keeps Remaining() from counting bytes the
            // file no longer has.
            FUnread = 0;
            break;
        }
        done += static_cast<std::size_t>(n);
        FUnread -= static_cast<std::uint64_t>(n);
    }
    return done;
}

bool TByteStream::Fill() {
    if (FHandle < 0 || FUnread == 0)
        return false;
    // Returns false only at the end, which leaves FPos equal to FEnd so that Get returns -1.
    std::size_t n = ReadFile(FBuffer.data(), FBuffer.size());
    FPos = FBuffer.data();
    FEnd = FPos + n;
    return n > 0;
}

// Takes the buffered bytes first. For example, with 10 bytes buffered and count 100, it copies the
// 10 bytes and reads the other 90 straight from the file. The buffer is left empty, so the next
// Get refills it.
std::size_t TByteStream::Read(std::uint8_t* dest, std::size_t count) {
    std::size_t buffered = std::min<std::size_t>(count, static_cast<std::size_t>(FEnd - FPos));
    if (buffered > 0) {
        std::memcpy(dest, FPos, buffered);
        FPos += buffered;
    }
    // A memory stream ends where its block ends.
    if (buffered == count || FHandle < 0)
        return buffered;
    // Large blocks go straight into the caller's memory.
    return buffered + ReadFile(dest + buffered, count - buffered);
}

TReplacingFile::TReplacingFile(const std::filesystem::path& target) : FTarget(target) {
    // Replacing goes by rename, which would also replace a file that may not be written; such
    // a file is refused as a create over it would be.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        throw EFCreateError(FileErrorMessage("Cannot create file", target, errno));
    std::filesystem::path folder = target.parent_path();
    // A bare file name gives an empty parent path. The temporary file then goes in the current
    // folder, the same folder as the target, so the rename stays within that folder.
    if (folder.empty())
        folder = ".";
    // What a killed run left in this folder goes once per run; not again for every image.
    static std::set<std::filesystem::path> cleaned;
    // insert returns true only the first time a folder is seen.
    if (cleaned.insert(folder).second)
        RemoveStaleTemporaryFiles(folder, "brasko");
    // The counter is shared by all objects, so each temporary name in a run is new. O_EXCL refuses
    // a name that already exists. EEXIST moves on to the next number, and the loop gives up after
    // 101 names are found taken.
    static unsigned counter = 0;
    for (int attempt = 0;; ++attempt) {
        FTemporary = folder / TemporaryFileName("brasko", std::to_string(++counter));
        int handle = ::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            FStream = ::fdopen(handle, "wb");
            // The constructor is failing, so the destructor will not remove the file; it is closed
            // and unlinked here.
            if (FStream == nullptr) {
                int err = errno;
                ::close(handle);
                ::unlink(FTemporary.c_str());
                throw EFCreateError(FileErrorMessage("Cannot create file", target, err));
            }
            return;
        }
        if (errno != EEXIST || attempt >= 100)
            throw EFCreateError(FileErrorMessage("Cannot create file", target, errno));
    }
}

TReplacingFile::~TReplacingFile() {
    // The stream is still open only when Commit was not called.
    if (FStream != nullptr)
        std::fclose(FStream);
    if (!FCommitted)
        ::unlink(FTemporary.c_str());
}

void TReplacingFile::Commit() {
    // The new file takes the place of the old one with its mode: a private picture stays private.
    struct stat old;
    // The mode is copied only when the target exists; a new target keeps the mode given at
    // creation.
    if (::stat(FTarget.c_str(), &old) == 0)
        ::fchmod(::fileno(FStream), old.st_mode & 07777);
    bool failed = std::fflush(FStream) != 0 || std::ferror(FStream) != 0;
    // errno is taken before fclose can change it.
    int err = errno;
    // A close error is reported only when the flush succeeded, so the first error is the one
    // named.
    if (std::fclose(FStream) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    // Cleared so that the destructor never closes the stream a second time.
    FStream = nullptr;
    if (failed)
        throw EWriteError(FileErrorMessage("Cannot write file", FTarget, err));
    // When the rename fails, FCommitted stays false and the destructor removes the temporary file.
    if (std::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
        throw EFCreateError(FileErrorMessage("Cannot create file", FTarget, errno));
    FCommitted = true;
}
