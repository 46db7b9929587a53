// libFuzzer entry for the Netpbm reader (clang only: configure with -DORVANE_FUZZ=ON and
// CMAKE_CXX_COMPILER=clang++). Small images are also written, to exercise the row conversion
// and libjpeg's setup for every pixel format.
#include <cstdint>
#include <cstdio>

#include "converter/JPEGWriter.h"
#include "converter/NetpbmReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* sink = std::tmpfile();
    TByteStream in{std::string_view(reinterpret_cast<const char*>(data), size)};
    TImage image;
    TImageParams params;
    if (!ReadNetpbm(in, image, params))
        return 0;
    if (image.Data.size() > 3 * size + 3)
        __builtin_trap(); // more memory than the input can account for
    if (static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height) <= 4096 && sink) {
        TJPEGSettings settings;
        settings.Quality = 100;
        std::rewind(sink);
        WriteJPEGStream(sink, "sink", image, params, settings);
    }
    return 0;
}
