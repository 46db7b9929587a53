// The JPEG files: what their headers hold, their pixels, that they match what libjpeg's own
// cjpeg makes with the same settings, and that a failed write leaves the old file alone.
#include "converter/ImageIO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestFiles.h"
#include "converter/Converter.h"
#include "converter/FileStream.h"

namespace {

// The image of a P6 file of the given size: a pattern with edges, gradients and noise.
std::string Pixmap(int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            bytes.push_back(static_cast<char>((x * 255) / width));
            bytes.push_back(static_cast<char>(((x / 5 + y / 3) % 2) ? 230 : 20));
            bytes.push_back(static_cast<char>((y * 4 + (noise >> 16) % 40) & 0xFF));
        }
    return bytes;
}

std::string Converted(const TTempFolder& folder, const std::string& name, const std::string& bytes) {
    WriteFile(folder / name, bytes);
    TImageIO io;
    EXPECT_TRUE(io.Read(folder / name));
    io.Settings().Quality = 100;
    std::string jpeg = folder / (name + ".jpg");
    io.WriteJPEG(jpeg);
    return jpeg;
}

TEST(JPEGWriter, WritesABaselineJFIFFileAt300DpiWithoutExtraMarkers) {
    TTempFolder folder;
    std::string jpeg = ReadFile(Converted(folder, "a.ppm", Pixmap(21, 13)));
    std::vector<TSegment> segments = ReadSegments(jpeg);
    ASSERT_FALSE(segments.empty());
    ASSERT_EQ(segments[0].Marker, 0xE0); // APP0 JFIF, first
    const std::string& jfif = segments[0].Data;
    ASSERT_EQ(jfif.size(), 14u);
    EXPECT_EQ(jfif.substr(0, 5), std::string("JFIF\0", 5));
    EXPECT_EQ(jfif[7], 1);                                            // dots per inch
    EXPECT_EQ(jfif.substr(8, 4), std::string("\x01\x2C\x01\x2C", 4)); // 300 x 300
    int sof = 0;
    for (const TSegment& s : segments) {
        // Quantisation, baseline frame, Huffman tables and the scan only: no comment, no EXIF,
        // no progressive frame, no restart interval.
        EXPECT_TRUE(s.Marker == 0xE0 || s.Marker == 0xDB || s.Marker == 0xC0 || s.Marker == 0xC4 ||
                    s.Marker == 0xDA)
            << std::hex << s.Marker;
        if (s.Marker == 0xDB) // quality 100: every entry of the 8-bit tables is 1
            for (std::size_t i = 0; i + 65 <= s.Data.size(); i += 65) {
                EXPECT_EQ(s.Data[i] >> 4, 0);
                EXPECT_EQ(s.Data.substr(i + 1, 64), std::string(64, '\x01'));
            }
        if (s.Marker == 0xC0) {
            ++sof;
            ASSERT_EQ(s.Data.size(), 15u);
            EXPECT_EQ(s.Data[0], 8);                                            // precision
            EXPECT_EQ(s.Data.substr(1, 4), std::string("\x00\x0D\x00\x15", 4)); // 13 x 21
            EXPECT_EQ(s.Data[5], 3);
            EXPECT_EQ(static_cast<unsigned char>(s.Data[7]), 0x22u); // luminance 2 x 2
            EXPECT_EQ(s.Data[10], 0x11);
            EXPECT_EQ(s.Data[13], 0x11);
        }
    }
    EXPECT_EQ(sof, 1);
}

TEST(JPEGWriter, BlackAndWhiteImageBecomesThreeComponentYCbCr) {
    TTempFolder folder;
    // 16 x 16: left half black, right half white.
    std::string rows;
    for (int y = 0; y < 16; ++y)
        rows += std::string("\xFF\x00", 2);
    TDecodedJPEG decoded = DecodeJPEG(Converted(folder, "bw.pbm", "P4 16 16 " + rows));
    EXPECT_EQ(decoded.Components, 3);
    EXPECT_TRUE(decoded.YCbCr);
    ASSERT_EQ(decoded.Width, 16);
    ASSERT_EQ(decoded.Height, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) {
                int level = decoded.RGB[(y * 16 + x) * 3 + c];
                if (x < 8)
                    EXPECT_LE(level, 2) << x << "," << y;
                else
                    EXPECT_GE(level, 253) << x << "," << y;
            }
}

TEST(JPEGWriter, PixmapWithMaxValue15IsWrittenDark) {
    TTempFolder folder;
    std::string rows;
    for (int i = 0; i < 64; ++i)
        rows += std::string("\x0F\x07\x00", 3);
    TDecodedJPEG decoded = DecodeJPEG(Converted(folder, "dark.ppm", "P6 8 8 15 " + rows));
    ASSERT_EQ(decoded.RGB.size(), 64u * 3);
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(decoded.RGB[i * 3], 15, 2);
        EXPECT_NEAR(decoded.RGB[i * 3 + 1], 7, 2);
        EXPECT_NEAR(decoded.RGB[i * 3 + 2], 0, 2);
    }
}

// cjpeg with the same settings, on the same image in PPM form, gives the same pixels.
TEST(JPEGWriter, MatchesCjpegWithTheSameSettings) {
    std::string cjpeg = FindOnPath("cjpeg"), djpeg = FindOnPath("djpeg");
    if (cjpeg.empty() || djpeg.empty())
        GTEST_SKIP() << "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    TTempFolder folder;
    // Odd sizes, so that the edge blocks are padded; a bitmap against its pixmap form.
    std::string bitmap = "P4 13 9 ", bitmapAsPixmap = "P6 13 9 255 ";
    for (int y = 0; y < 9; ++y) {
        unsigned row = (0x1555u << (y % 3)) & 0x1FFF;
        bitmap.push_back(static_cast<char>(row >> 5));
        bitmap.push_back(static_cast<char>((row << 3) & 0xFF));
        for (int x = 0; x < 13; ++x)
            bitmapAsPixmap += std::string(3, (row >> (12 - x)) & 1 ? '\0' : '\xFF');
    }
    struct {
        std::string Name, Bytes, Pixmap;
    } images[] = {{"photo.ppm", Pixmap(333, 257), Pixmap(333, 257)}, {"page.pbm", bitmap, bitmapAsPixmap}};
    for (const auto& image : images) {
        WriteFile(folder / image.Name, image.Bytes);
        WriteFile(folder / "same.ppm", image.Pixmap);
        WriteFile(folder / "list.txt", folder / image.Name);
        ASSERT_EQ(RunProgram(BraskoPath(), {folder / "list.txt"}).ExitCode, 0);
        std::string ours = JPEGFileName((folder / image.Name).string());
        ASSERT_EQ(RunProgram(cjpeg, {"-quality", "100", "-baseline", "-dct", "int", "-outfile",
                                     folder / "cjpeg.jpg", folder / "same.ppm"})
                      .ExitCode,
                  0);
        ASSERT_EQ(RunProgram(djpeg, {"-ppm", "-outfile", folder / "ours.ppm", ours}).ExitCode, 0);
        ASSERT_EQ(
            RunProgram(djpeg, {"-ppm", "-outfile", folder / "theirs.ppm", folder / "cjpeg.jpg"}).ExitCode, 0);
        std::string oursHeader = ReadSegments(ReadFile(ours)).at(0).Data;
        EXPECT_EQ(oursHeader.substr(7, 5), std::string("\x01\x01\x2C\x01\x2C", 5)); // 300 x 300 dpi
        std::string decoded = ReadFile(folder / "ours.ppm");
        EXPECT_GT(decoded.size(), 100u);
        EXPECT_TRUE(decoded == ReadFile(folder / "theirs.ppm")) << image.Name;
        // Past the JFIF header (where only the density differs) the files are the same bytes:
        // the same tables, no optimised Huffman codes, the same scan.
        std::string oursFile = ReadFile(ours), theirsFile = ReadFile(folder / "cjpeg.jpg");
        ASSERT_EQ(ReadSegments(oursFile).at(0).Marker, 0xE0);
        ASSERT_EQ(ReadSegments(theirsFile).at(0).Marker, 0xE0);
        std::size_t headerEnd = 4 + ReadSegments(oursFile)[0].Data.size() + 2;
        EXPECT_TRUE(oursFile.substr(headerEnd) == theirsFile.substr(headerEnd)) << image.Name;
    }
}

// The converter passes the rows on as it reads them; the file must be the one that reading the
// whole image first gives, whatever the form, and also where the raster stops short.
TEST(JPEGWriter, RowByRowConversionWritesTheSameFile) {
    using namespace std::string_literals;
    std::string wideGray = "P5 20000 2 255\n" + std::string(30000, '\x40'); // blocks within a row
    const std::string files[] = {"P1 3 2\n101010",
                                 "P1 11 3 1 0 1",
                                 "P2 3 2 15 0 15 7 1 2",
                                 "P3 2 2 255\n10 20 30 40 50 60 70",
                                 "P4 10 3 \x80\x40\x7F\xFF\x01"s,
                                 "P5 3 2 15 \x00\x0F\x07\x01"s,
                                 "P5 2 2 1000 \x03\xE8\x01\xF4\x00"s,
                                 "P6 2 1 255\r\n\x01\x02\x03\xFA\xFB\xFC"s,
                                 "P6 2 2 65535 \x12\x34\xAB\xCD\xFF\x00\x01\x02\x03"s,
                                 "P6 9 9 255",
                                 wideGray,
                                 Pixmap(333, 257)};
    TTempFolder folder;
    for (const std::string& bytes : files) {
        WriteFile(folder / "image.ppm", bytes);
        TImageIO whole, rows;
        whole.Settings().Quality = rows.Settings().Quality = 100;
        ASSERT_TRUE(whole.Read(folder / "image.ppm")) << bytes.substr(0, 20);
        whole.WriteJPEG(folder / "whole.jpg");
        ASSERT_TRUE(rows.ConvertToJPEG(folder / "image.ppm", folder / "rows.jpg"));
        EXPECT_TRUE(ReadFile(folder / "whole.jpg") == ReadFile(folder / "rows.jpg")) << bytes.substr(0, 20);
        EXPECT_TRUE(rows.Image().Empty()); // the image held is not changed
    }
    // A rejected header or an extension without a reader: no file.
    WriteFile(folder / "bad.ppm", "P6 0 0 255 abc");
    WriteFile(folder / "image.txt", "P6 1 1 255 abc");
    TImageIO io;
    EXPECT_FALSE(io.ConvertToJPEG(folder / "bad.ppm", folder / "bad.jpg"));
    EXPECT_FALSE(io.ConvertToJPEG(folder / "image.txt", folder / "text.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "text.jpg"));
    EXPECT_THROW(io.ConvertToJPEG(folder / "missing.ppm", folder / "missing.jpg"), EFOpenError);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.jpg"));
}

TEST(JPEGWriter, ReplacesAnExistingFileOnlyWithACompleteOne) {
    TTempFolder folder;
    std::string target = folder / "out.jpg";
    WriteFile(target, "old contents");
    WriteFile(folder / "wide.ppm", "P6 70000 1 255 abc"); // too wide for JPEG
    WriteFile(folder / "fine.ppm", "P6 1 1 255 abc");
    TImageIO io;
    ASSERT_TRUE(io.Read(folder / "wide.ppm"));
    EXPECT_THROW(io.WriteJPEG(target), EJPEGError);
    EXPECT_EQ(ReadFile(target), "old contents");
    ASSERT_TRUE(io.Read(folder / "fine.ppm"));
    io.WriteJPEG(target);
    EXPECT_EQ(ReadFile(target).substr(0, 2), "\xFF\xD8");
    // The two images and the target: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

TEST(JPEGWriter, FileThatCannotBeCreatedRaises) {
    TTempFolder folder;
    std::filesystem::create_directory(folder.Path() / "taken.jpg");
    WriteFile(folder / "a.ppm", "P6 1 1 255 abc");
    TImageIO io;
    ASSERT_TRUE(io.Read(folder / "a.ppm"));
    EXPECT_THROW(io.WriteJPEG(folder / "taken.jpg"), EFCreateError);
    EXPECT_THROW(io.WriteJPEG(folder / "no-such-folder/a.jpg"), EFCreateError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
}

TEST(JPEGWriter, EmptyImageGivesAnEmptyFile) {
    TTempFolder folder;
    TImageIO io; // nothing read yet
    io.WriteJPEG(folder / "empty.jpg");
    EXPECT_EQ(ReadFile(folder / "empty.jpg"), "");
}

} // namespace
