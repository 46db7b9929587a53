// A seeded mutation run over the Netpbm reader: no crash (the sanitizer build checks memory),
// no hang, and never more memory than the input can account for. Small images are also written,
// whole and row by row as they are read, which must give the same bytes.
#include "converter/NetpbmReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

#include "converter/ImageIO.h"
#include "converter/JPEGWriter.h"

namespace {

using namespace std::string_literals;

const std::string Seeds[] = {
    "P1\n# bitmap\n5 3\n10101\n01010\n11111\n",
    "P2 3 2 15\n0 7 15\n# comment\n1 2 3\n",
    "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  9 9 9\n",
    "P4\n12 3\n\xF0\x10\x0F\x20\xAA\x55"s,
    "P5 4 2 255\n\x00\x40\x80\xFF\x01\x02\x03\x04"s,
    "P5 2 2 15\n\x00\x0F\x07\x20"s,
    "P5 2 1 65535\n\x12\x34\xFF\xFF"s,
    "P6\n3 1\n255\n\x01\x02\x03\x04\x05\x06\x07\x08\x09"s,
    "P6 2 1 65535\r\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C"s,
};

const std::string Pieces[] = {"0",     " 0 ",        "#",           "\n",  "\r\n", "P4", "P6", "65535",
                              "65536", "2147483647", "99999999999", "255", "1",    " ",  "-",  "a"};

std::string Mutate(std::string bytes, std::mt19937& random) {
    auto pick = [&random](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    int steps = 1 + static_cast<int>(pick(4));
    for (int step = 0; step < steps; ++step) {
        std::size_t at = pick(bytes.size() + 1);
        switch (pick(6)) {
        case 0: // flip a bit
            if (at < bytes.size())
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8)));
            break;
        case 1: // a byte of any value
            if (at < bytes.size())
                bytes[at] = static_cast<char>(pick(256));
            break;
        case 2: // a piece that headers are made of
            bytes.insert(at, Pieces[pick(std::size(Pieces))]);
            break;
        case 3: // cut some bytes out
            bytes.erase(at, pick(8));
            break;
        case 4: // cut the file short
            bytes.resize(at);
            break;
        case 5: // repeat a stretch
            bytes.insert(at, bytes.substr(pick(bytes.size() + 1), pick(16)));
            break;
        }
    }
    return bytes;
}

// What write puts into a stream.
template <typename TWrite> std::string WrittenTo(TWrite write) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    if (out == nullptr)
        throw std::runtime_error("open_memstream failed");
    write(out);
    std::fclose(out);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

TEST(ReaderFuzz, MutatedFilesAreReadSafelyAndWithinBounds) {
    constexpr int Inputs = 10000;
    std::mt19937 random(20240611);
    auto start = std::chrono::steady_clock::now();
    int accepted = 0, written = 0;
    TJPEGSettings settings;
    settings.Quality = 100;
    std::vector<std::uint8_t> scratch;
    for (int i = 0; i < Inputs; ++i) {
        std::string input = Mutate(Seeds[i % std::size(Seeds)], random);
        TByteStream in{std::string_view(input)};
        TImage image;
        TImageParams params;
        if (!ReadNetpbm(in, image, params))
            continue;
        ++accepted;
        ASSERT_GE(image.Width, 1) << i;
        ASSERT_GE(image.Height, 1) << i;
        // 3 bytes of image at most for each byte of the file.
        ASSERT_LE(image.Data.size(), 3 * input.size()) << i;
        std::uint64_t pixels =
            static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height);
        if (pixels > 4096) {
            image.Pixel(image.Width - 1, image.Height - 1);
            continue;
        }
        scratch.resize(static_cast<std::size_t>(image.Width) * 3);
        for (int y = 0; y < image.Height; ++y)
            image.RowRGB(y, scratch.data());
        // The image written whole and row by row as it is read: the same bytes.
        std::string whole =
            WrittenTo([&](std::FILE* out) { WriteJPEGStream(out, "whole", image, params, settings); });
        TByteStream again{std::string_view(input)};
        TNetpbmReader reader(again);
        ASSERT_TRUE(reader.ReadHeader(params)) << i;
        std::string rows =
            WrittenTo([&](std::FILE* out) { WriteJPEGRows(reader, out, "rows", params, settings); });
        ASSERT_TRUE(whole == rows) << i;
        ++written;
    }
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d inputs, %d accepted, %d written as JPEG, %.2f s\n", Inputs, accepted, written, seconds);
    EXPECT_GT(accepted, Inputs / 10); // the mutations still reach the rasters
    EXPECT_GT(written, Inputs / 20);
}

} // namespace
