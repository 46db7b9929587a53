// libFuzzer entry for the Netpbm reader (clang only: configure with -DORVANE_FUZZ=ON and
// CMAKE_CXX_COMPILER=clang++). Small images are also written, whole and row by row as they are
// read, to exercise the row conversion and libjpeg's setup for every pixel format; the two
// files must be the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "converter/ImageIO.h"
#include "converter/JPEGWriter.h"
#include "converter/NetpbmReader.h"

namespace {

struct TMemoryFile {
    char* Buffer = nullptr;
    std::size_t Size = 0;
    std::FILE* Stream = ::open_memstream(&Buffer, &Size);
    ~TMemoryFile() {
        if (Stream)
            std::fclose(Stream);
        std::free(Buffer);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    TByteStream in{input};
    TImage image;
    TImageParams params;
    if (!ReadNetpbm(in, image, params))
        return 0;
    if (image.Data.size() > 3 * size + 3)
        __builtin_trap(); // more memory than the input can account for
    if (static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height) > 4096)
        return 0;
    TJPEGSettings settings;
    settings.Quality = 100;
    TMemoryFile whole, rows;
    if (!whole.Stream || !rows.Stream)
        return 0;
    WriteJPEGStream(whole.Stream, "whole", image, params, settings);
    TByteStream again{input};
    TNetpbmReader reader(again);
    if (!reader.ReadHeader(params))
        __builtin_trap();
    WriteJPEGRows(reader, rows.Stream, "rows", params, settings);
    std::fflush(whole.Stream);
    std::fflush(rows.Stream);
    if (whole.Size != rows.Size || std::memcmp(whole.Buffer, rows.Buffer, whole.Size) != 0)
        __builtin_trap(); // the row-by-row path wrote another file
    return 0;
}
