/*
 * Helpers that read test results back: DecodeJPEG decodes a file with libjpeg into packed RGB and
 * turns libjpeg's fatal errors into std::runtime_error through setjmp/longjmp. ReadSegments splits
 * the header markers without decoding anything, and RunProgram runs a built program and captures
 * its standard output through a pipe.
 */
#include "TestFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

namespace {

// Pub comes first, so the jpeg_error_mgr pointer libjpeg hands back can be cast to the whole
// struct to reach Jump.
struct TDecodeError {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

void DecodeErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TDecodeError*>(cinfo->err)->Jump, 1);
}

} // namespace

TDecodedJPEG DecodeJPEG(const std::filesystem::path& file) {
    std::string bytes = ReadFile(file);
    TDecodedJPEG result;
    TDecodeError error{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&error.Pub);
    error.Pub.error_exit = DecodeErrorExit;
    // setjmp returns 1 only after DecodeErrorExit has jumped back from a libjpeg failure.
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw std::runtime_error("not a JPEG file: " + file.string());
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Read from the header before RGB output is requested, so Components and YCbCr describe the
    // file, not the decoded pixels.
    result.Components = cinfo.num_components;
    result.YCbCr = cinfo.jpeg_color_space == JCS_YCbCr;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    result.Width = static_cast<int>(cinfo.output_width);
    result.Height = static_cast<int>(cinfo.output_height);
    result.RGB.resize(static_cast<std::size_t>(result.Width) * result.Height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows are packed at three bytes per pixel: with Width 4, scanline 2 starts at byte 24.
        JSAMPROW row = result.RGB.data() + static_cast<std::size_t>(cinfo.output_scanline) * result.Width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return result;
}

std::vector<TSegment> ReadSegments(const std::string& jpeg) {
    std::vector<TSegment> segments;
    auto byte = [&jpeg](std::size_t i) { return static_cast<unsigned char>(jpeg.at(i)); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return segments;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        int marker = byte(at + 1);
        // The big-endian length counts its own two bytes but not the marker: FF E0 00 10 at offset
        // 2 gives 14 data bytes and the next marker at 20.
        std::size_t length = byte(at + 2) * 256u + byte(at + 3);
        segments.push_back({marker, jpeg.substr(at + 4, length - 2)});
        // Entropy-coded data follows SOS, so no marker after it is parsed.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent has closed its write end, so read sees end of file once the child exits; only
    // standard output is piped, and a failed execv shows as exit code 127.
    TRunResult result;
    char block[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], block, sizeof block)) > 0)
        result.Output.append(block, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 when the child did not exit normally, for example after a signal.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string BraskoPath() {
    return std::string(ORVANE_BIN_DIR) + "/brasko";
}

std::string FindOnPath(const std::string& tool) {
    // Falls back to /usr/bin:/bin when PATH is unset; the first executable match wins.
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::filesystem::path candidate = std::filesystem::path(folder) / tool;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}
