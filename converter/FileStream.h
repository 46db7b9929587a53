#pragma once
// File access of the converter: the file errors it reports, a buffered byte stream over an
// image file (or over a block of memory), and an output file that takes the place of its
// target only once it has been written completely.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Base of the file errors; Kind() names the error in the converter's error report.
class EStreamError : public std::runtime_error {
public:
    const char* Kind() const { return FKind; }

protected:
    EStreamError(const char* kind, const std::string& message) : std::runtime_error(message), FKind(kind) {}

private:
    const char* FKind;
};

class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& message) : EStreamError("EFOpenError", message) {}
};

class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& message) : EStreamError("EFCreateError", message) {}
};

class EReadError : public EStreamError {
public:
    explicit EReadError(const std::string& message) : EStreamError("EReadError", message) {}
};

class EWriteError : public EStreamError {
public:
    explicit EWriteError(const std::string& message) : EStreamError("EWriteError", message) {}
};

// "<what> "<file>". <system message>" for the error number err.
std::string FileErrorMessage(const char* what, const std::filesystem::path& file, int err);

// Reads bytes one at a time or in blocks. A file stream reads at most as many bytes as the file
// had when it was opened, so a file that keeps growing cannot keep a reader busy.
class TByteStream {
public:
    // Opens a regular file for reading. Raises EFOpenError when it cannot be opened or is not a
    // regular file (a device or a pipe could supply bytes without end).
    explicit TByteStream(const std::filesystem::path& file);
    // Reads a block of memory, which must outlive the stream.
    explicit TByteStream(std::string_view data);
    ~TByteStream();
    TByteStream(const TByteStream&) = delete;
    TByteStream& operator=(const TByteStream&) = delete;

    // The next byte, or -1 at the end. Raises EReadError when the file cannot be read.
    int Get() {
        if (FPos == FEnd && !Fill())
            return -1;
        return *FPos++;
    }
    // Reads up to count bytes into dest; fewer only at the end.
    std::size_t Read(std::uint8_t* dest, std::size_t count);
    // The bytes that are left to read.
    std::uint64_t Remaining() const { return static_cast<std::uint64_t>(FEnd - FPos) + FUnread; }

private:
    bool Fill();
    std::size_t ReadFile(std::uint8_t* dest, std::size_t count);

    std::filesystem::path FFile;
    int FHandle = -1;
    std::vector<std::uint8_t> FBuffer;
    const std::uint8_t* FPos = nullptr;
    const std::uint8_t* FEnd = nullptr;
    std::uint64_t FUnread = 0; // bytes of the file not yet taken into the buffer
};

// A file written under a temporary name in the target's folder. Commit renames it over the
// target; without a commit the temporary file is removed, so a failed write neither leaves a
// truncated file nor destroys the file that was there before.
class TReplacingFile {
public:
    // Raises EFCreateError (naming the target) when the file cannot be created, also when the
    // target exists and may not be written.
    explicit TReplacingFile(const std::filesystem::path& target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    std::FILE* Stream() const { return FStream; }
    const std::filesystem::path& Target() const { return FTarget; }
    // Raises EWriteError when the data could not be written, EFCreateError when the target
    // cannot be replaced.
    void Commit();

private:
    std::filesystem::path FTarget;
    std::filesystem::path FTemporary;
    std::FILE* FStream = nullptr;
    bool FCommitted = false;
};
