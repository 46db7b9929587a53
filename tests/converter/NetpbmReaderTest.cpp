// The Netpbm reader: header tokens, the raster forms P1 to P6, rejected headers, short rasters,
// and headers that promise more than their file holds.
#include "converter/NetpbmReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "TestFiles.h"
#include "converter/ImageIO.h"

namespace {

// White and black as the reader hands them out: in the P1 and P4 cases a 1 bit becomes K and a 0
// bit W, and every pixel the file does not hold comes back as W.
constexpr TRGB W{255, 255, 255};
constexpr TRGB K{0, 0, 0};

// Runs ReadNetpbm over the bytes in memory, with no file involved; a rejected header gives
// nullopt, and *params is written only on success, so a caller's parameters stay as they were when
// the read fails.
std::optional<TImage> ReadFrom(const std::string& bytes, TImageParams* params = nullptr) {
    TByteStream in{std::string_view(bytes)};
    TImage image;
    TImageParams found;
    if (!ReadNetpbm(in, image, found))
        return std::nullopt;
    if (params)
        *params = found;
    return image;
}

// Walks y in the outer loop and x in the inner one, so each expected list below is the top row
// left to right, then the next row.
std::vector<TRGB> Pixels(const TImage& image) {
    std::vector<TRGB> pixels;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            pixels.push_back(image.Pixel(x, y));
    return pixels;
}

// One input file and what it must decode to; Pixels needs Width * Height entries in the order that
// Pixels() yields them.
struct TReadCase {
    const char* Name;
    std::string Bytes;
    int Width, Height;
    std::vector<TRGB> Pixels;
};

// gtest prints a parameter with this; printing only Name keeps raw raster bytes out of failure
// messages.
void PrintTo(const TReadCase& c, std::ostream* os) {
    *os << c.Name;
}

class NetpbmRead : public ::testing::TestWithParam<TReadCase> {};

// Width, height and every pixel must match, so an extra or missing pixel fails as well as a wrong
// value.
TEST_P(NetpbmRead, GivesThePixels) {
    const TReadCase& c = GetParam();
    std::optional<TImage> image = ReadFrom(c.Bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width, c.Width);
    EXPECT_EQ(image->Height, c.Height);
    EXPECT_EQ(Pixels(*image), c.Pixels);
}

using namespace std::string_literals;

// The lambda names each instance after Name, so names must stay unique and made only of letters,
// digits and underscores. In P6CrLfAfterMaxValue only the CR after 255 is skipped, so the LF (10)
// is the first red sample, the pixels are {10,1,2} and {3,250,251}, and the last byte 0xFC is left
// over. In P5MaxValue15, 7 / 15 * 255 = 119.
INSTANTIATE_TEST_SUITE_P(
    Forms, NetpbmRead,
    ::testing::Values(
        TReadCase{
            "P6SingleBlanks", "P6 2 1 255 \x01\x02\x03\xFA\xFB\xFC", 2, 1, {{1, 2, 3}, {250, 251, 252}}},
        // Only the one byte after the last header token is consumed: the LF is raster.
        TReadCase{"P6CrLfAfterMaxValue",
                  "P6 2 1 255\r\n\x01\x02\x03\xFA\xFB\xFC",
                  2,
                  1,
                  {{10, 1, 2}, {3, 250, 251}}},
        TReadCase{"CommentBetweenWidthAndHeight",
                  "P6 2\n# a comment 7 8 9\n1 255 \x01\x02\x03\x04\x05\x06",
                  2,
                  1,
                  {{1, 2, 3}, {4, 5, 6}}},
        TReadCase{"ZeroWidthTokenDoesNotCount", "P5 0 2 1 255 \x10\x20", 2, 1, {{16, 16, 16}, {32, 32, 32}}},
        TReadCase{
            "ZeroHeightTokenDoesNotCount", "P5 1 00 2 255 \x10\x20", 1, 2, {{16, 16, 16}, {32, 32, 32}}},
        TReadCase{"SignsAreSkippedBytes", "P5 -1 +1 255 \x05", 1, 1, {{5, 5, 5}}},
        // P4 rows are whole bytes; 1 is black in the file and the padding bits are ignored.
        TReadCase{"P4Width10", "P4 10 2 \x80\x40\x7F\xFF"s, 10, 2, {K, W, W, W, W, W, W, W, W, K,
                                                                    W, K, K, K, K, K, K, K, K, K}},
        TReadCase{"P1WithoutSeparators", "P1 3 2\n101010", 3, 2, {K, W, K, W, K, W}},
        TReadCase{"P1SkipsOtherBytes", "P1 2 2 1 x0\n# 1\n1", 2, 2, {K, W, K, K}},
        TReadCase{"P5MaxValue15", "P5 3 1 15 \x00\x0F\x07"s, 3, 1, {K, W, {119, 119, 119}}},
        TReadCase{"P5SampleAboveMaxValue", "P5 1 1 15 \x20", 1, 1, {W}},
        TReadCase{"P5SixteenBit", "P5 2 1 1000 \x03\xE8\x01\xF4", 2, 1, {W, {128, 128, 128}}},
        // Raw pixmaps are not scaled: a maximum value of 15 stays dark.
        TReadCase{"P6MaxValue15KeepsSamples", "P6 1 1 15 \x0F\x07\x00"s, 1, 1, {{15, 7, 0}}},
        TReadCase{"P6SixteenBitTakesHighBytes",
                  "P6 1 1 65535 \x12\x34\xAB\xCD\xFF\x00"s,
                  1,
                  1,
                  {{0x12, 0xAB, 0xFF}}},
        TReadCase{"P2Scaled", "P2 3 1 15 0 15 7", 3, 1, {K, W, {119, 119, 119}}},
        // 1/6 * 255 = 42.5 and 3/6 * 255 = 127.5: halves go to the even neighbour.
        TReadCase{"P2HalvesToEven", "P2 2 1 6 1 3", 2, 1, {{42, 42, 42}, {128, 128, 128}}},
        TReadCase{"P2NotANumberIsZero", "P2 2 1 255 x1 200", 2, 1, {K, {200, 200, 200}}},
        TReadCase{"P2MaxValueZeroTakesSamples", "P2 2 1 0 7 300", 2, 1, {{7, 7, 7}, W}},
        TReadCase{"P3", "P3 2 1 255\n10 20 30 # comment\n40 50 60", 2, 1, {{10, 20, 30}, {40, 50, 60}}},
        // Pixels the file does not hold are white.
        TReadCase{"ShortP6", "P6 2 2 255 \x01\x02\x03\x04\x05", 2, 2, {{1, 2, 3}, W, W, W}},
        TReadCase{"ShortP5", "P5 2 2 255 \x01\x02\x03", 2, 2, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, W}},
        TReadCase{
            "ShortP4", "P4 9 2 \xFF\xFF\xFF", 9, 2, {K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, W}},
        TReadCase{"ShortP1", "P1 2 2 1", 2, 2, {K, W, W, W}},
        TReadCase{"ShortP3", "P3 2 1 255 1 2 3 4 5", 2, 1, {{1, 2, 3}, W}},
        TReadCase{"NoRasterAtAll", "P6 2 1", 2, 1, {W, W}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An empty file, an unknown or lower-case magic, a number past int range, a maximum value above
// 65535, and headers that end before all their tokens must all give no image. In "P6 2\n# 1 255"
// the comment runs to the end, so the height is never found.
TEST(NetpbmReader, RejectsBadHeaders) {
    // Each of these is no image this reader makes sense of.
    const char* rejected[] = {"",
                              "P7 1 1 255 abc",
                              "p6 1 1 255 abc",
                              "P66 1 1 255 abc",
                              "P6 x 1 255 abc",
                              "P6 1 x 255 abc",
                              "P6 2147483648 1 255 abc",
                              "P6 2",
                              "P6 0 0",
                              "P6 1 1 65536 abcdef",
                              "P5 1 1 70000 ab",
                              "P6 2\n# 1 255"};
    // ReadFrom takes a std::string, so each literal is copied up to its first NUL; none of these
    // holds one.
    for (const char* bytes : rejected)
        EXPECT_FALSE(ReadFrom(bytes).has_value()) << bytes;
}

// P1 and P4 give the 1-bit format; the other forms give the 24-bit format. A maximum value of 256
// already takes 16 bits per sample, and the grey forms give one sample per pixel against three for
// P3 and P6.
TEST(NetpbmReader, SetsTheParameters) {
    struct {
        std::string Bytes;
        TPixelFormat Format;
        int Bits, Samples;
    } cases[] = {
        {"P1 1 1 0", TPixelFormat::pf1bit, 1, 1},           {"P2 1 1 255 0", TPixelFormat::pf24bit, 8, 1},
        {"P3 1 1 255 0 0 0", TPixelFormat::pf24bit, 8, 3},  {"P4 1 1 a", TPixelFormat::pf1bit, 1, 1},
        {"P5 1 1 255 a", TPixelFormat::pf24bit, 8, 1},      {"P6 1 1 255 abc", TPixelFormat::pf24bit, 8, 3},
        {"P6 1 1 256 abcdef", TPixelFormat::pf24bit, 16, 3}};
    for (const auto& c : cases) {
        // Fresh for each case, so the DPI checks below come from this read and not from an earlier
        // case.
        TImageParams params;
        std::optional<TImage> image = ReadFrom(c.Bytes, &params);
        ASSERT_TRUE(image.has_value()) << c.Bytes;
        EXPECT_EQ(image->PixelFormat, c.Format) << c.Bytes;
        EXPECT_EQ(params.BitsPerSample, c.Bits) << c.Bytes;
        EXPECT_EQ(params.SamplesPerPixel, c.Samples) << c.Bytes;
        EXPECT_EQ(params.DpiX, 300);
        EXPECT_EQ(params.DpiY, 300);
    }
}

// Width and height at the int maximum must be accepted, but Data may hold no more than 3 bytes for
// each byte of the file, so the reader cannot size its storage from the header.
TEST(NetpbmReader, HugeHeaderAllocatesOnlyWhatTheFileHolds) {
    const char* headers[] = {"P1 2147483647 2147483647\n",     "P2 2147483647 2147483647 255\n",
                             "P3 2147483647 2147483647 255\n", "P4 2147483647 2147483647\n",
                             "P5 2147483647 2147483647 255\n", "P5 2147483647 2147483647 65535\n",
                             "P6 2147483647 2147483647 255\n", "P6 2147483647 2147483647 65535\n"};
    for (const char* header : headers) {
        // The same tail is the raster for every form: ones for P1, samples for P2 and P3, and the
        // raw bytes '1' and ' ' for P4 to P6.
        std::string bytes = std::string(header) + "1 1 1 1 1 1 1 1 1 1 1 1";
        std::optional<TImage> image = ReadFrom(bytes);
        ASSERT_TRUE(image.has_value()) << header;
        EXPECT_EQ(image->Width, 2147483647);
        EXPECT_EQ(image->Height, 2147483647);
        EXPECT_LE(image->Data.size(), 3 * bytes.size()) << header;
        // The far corner lies well past any stored data and must still read as white.
        EXPECT_EQ(image->Pixel(2147483646, 2147483646), W) << header;
    }
}

TEST(NetpbmReader, ReadsALargeRawFileInBlocks) {
    TTempFolder folder;
    // 700 * 300 * 3 = 630000 raster bytes, so the read crosses many buffer boundaries.
    const int width = 700, height = 300; // several of the stream's 64 KiB buffers
    std::string raster;
    for (int i = 0; i < width * height * 3; ++i)
        raster.push_back(static_cast<char>(i * 7 % 251));
    WriteFile(folder / "big.ppm", "P6\n700 300\n255\n" + raster);
    // The first 700 * 300 * 2 raster bytes serve again as big-endian 16-bit grey samples.
    WriteFile(folder / "big.pgm", "P5\n700 300\n65535\n" + raster.substr(0, width * height * 2));
    TImageIO io;
    ASSERT_TRUE(io.Read(folder / "big.ppm"));
    // For an 8-bit pixmap, Data must equal the raster byte for byte, with nothing dropped or
    // repeated at buffer edges.
    EXPECT_EQ(std::string(io.Image().Data.begin(), io.Image().Data.end()), raster);
    ASSERT_TRUE(io.Read(folder / "big.pgm"));
    // Includes pixel 70000, whose sample starts at byte 140000, past the first two 64 KiB buffers,
    // and the last pixel.
    for (int i : {0, 1, 4095, 70000, width * height - 1}) {
        int sample =
            static_cast<unsigned char>(raster[2 * i]) * 256 + static_cast<unsigned char>(raster[2 * i + 1]);
        // Scales to 0..255 with nearbyint, which under the default rounding mode sends halves to
        // the even neighbour, as in P2HalvesToEven; a sample of 65535 gives 255.
        auto level = static_cast<std::uint8_t>(std::nearbyint(sample / 65535.0 * 255));
        EXPECT_EQ(io.Image().Pixel(i % width, i / width), (TRGB{level, level, level})) << i;
    }
}

TEST(ImageIO, ChoosesTheReaderByExtension) {
    TTempFolder folder;
    const std::string image = "P6 1 1 255 \x01\x02\x03";
    // The extension is matched whatever its case, while the magic in the content picks the form:
    // b.PGM holds a P6 pixmap and still reads as one.
    for (const char* name : {"a.ppm", "b.PGM", "c.Pbm", "d.pxm"}) {
        WriteFile(folder / name, image);
        TImageIO io;
        EXPECT_TRUE(io.Read(folder / name)) << name;
        EXPECT_EQ(io.Image().Pixel(0, 0), (TRGB{1, 2, 3})) << name;
    }
    // No reader: not even opened, so a missing file raises nothing.
    for (const char* name : {"e.png", "f.ppm.txt", "g", "h.ppm\\i", "j.pp"}) {
        WriteFile(folder / name, image);
        TImageIO io;
        EXPECT_FALSE(io.Read(folder / name)) << name;
        // False, not a throw: the extension is refused before any open is tried.
        EXPECT_FALSE(io.Read(folder / ("missing-" + std::string(name)))) << name;
    }
}

// A read either replaces the whole image or leaves it as it was; a rejected header must not clear
// or resize it.
TEST(ImageIO, RejectedFileKeepsThePreviousImage) {
    TTempFolder folder;
    WriteFile(folder / "good.ppm", "P6 1 1 255 \x01\x02\x03");
    WriteFile(folder / "bad.ppm", "P6 0 0 255 \x04\x05\x06");
    TImageIO io;
    ASSERT_TRUE(io.Read(folder / "good.ppm"));
    EXPECT_FALSE(io.Read(folder / "bad.ppm"));
    EXPECT_EQ(io.Image().Width, 1);
    EXPECT_EQ(io.Image().Pixel(0, 0), (TRGB{1, 2, 3}));
}

// Unlike a rejected header, which returns false, a file that cannot be opened raises EFOpenError.
TEST(ImageIO, FileThatCannotBeOpenedRaises) {
    TTempFolder folder;
    // A directory whose name has a reader's extension passes the extension check and fails at the
    // open.
    std::filesystem::create_directory(folder.Path() / "folder.ppm");
    TImageIO io;
    EXPECT_THROW(io.Read(folder / "missing.ppm"), EFOpenError);
    EXPECT_THROW(io.Read(folder / "folder.ppm"), EFOpenError);
    // A device or a pipe could feed the reader without end (or never): refused, not waited for.
    std::filesystem::create_symlink("/dev/zero", folder.Path() / "device.ppm");
    EXPECT_THROW(io.Read(folder / "device.ppm"), EFOpenError);
    // Asserted, so that if the pipe cannot be made the test stops instead of passing without
    // checking the pipe case.
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe.ppm").c_str(), 0600), 0);
    EXPECT_THROW(io.Read(folder / "pipe.ppm"), EFOpenError);
}

} // namespace
