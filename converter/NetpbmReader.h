#pragma once
// The Netpbm reader: bitmaps, graymaps and pixmaps in their ASCII and raw forms, P1 to P6.
//
// The header is read as tokens of ASCII letters and digits, byte by byte; other bytes are
// skipped, "#" starts a comment up to the next CR or LF, and the byte that ends a token is
// consumed with it. The raster starts directly after the byte that ended the last header token.
#include <array>
#include <cstdint>
#include <vector>

#include "converter/FileStream.h"
#include "converter/Image.h"

// Where a file leaves the result open, this reader:
// - fills the pixels that a short raster leaves unread with white, allocating no more than the
//   file can supply (a header may promise any size);
// - makes samples above the maximum value 255, and takes the samples of the scaling forms (P2,
//   P3, P5) as they are when the maximum value is 0, missing or not a number;
// - reads a raw graymap (P5) with a maximum value from 256 to 65535 as two big-endian bytes per
//   sample, scaled like the other graymaps;
// - treats "#" in the raster of P2 and P3 as a comment, as in the header, and skips it in P1.

// Reads a Netpbm file in two steps: the header, then the raster in bands of rows from the top,
// so that an image can be passed on row by row without ever being held whole.
class TNetpbmReader {
public:
    explicit TNetpbmReader(TByteStream& in) : FIn(in) {}

    // Reads the header and sets the bits per sample and samples per pixel of params. False when
    // the header is rejected (see ReadNetpbm).
    bool ReadHeader(TImageParams& params);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    // Reads the next band.Height rows into band, which gets the image's width and pixel format.
    // band.Data holds only what the file supplied; the pixels it leaves out are white. Past the
    // end of the raster every band is white.
    void ReadRows(TImage& band);

private:
    void ReadP1();
    void ReadASCII(int samplesPerPixel);
    void ReadP4();
    void ReadP5();
    void ReadP6();
    // Reads fixed-size units (one per pixel) as far as the file holds them, in blocks, handing
    // each block of whole units to convert(source, count, dest).
    template <typename TConvert>
    void ReadUnits(std::size_t unitBytes, std::size_t outBytes, TConvert convert);

    TByteStream& FIn;
    int FKind = 0;
    int FWidth = 0;
    int FHeight = 0;
    long long FMaxValue = 0;
    TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
    std::array<std::uint8_t, 256> FLevels{}; // a raw graymap's grey level of each 8-bit sample
    TImage* FBand = nullptr;                 // the band being read
    std::uint64_t FPixels = 0;               // the units the band can hold
    std::vector<std::uint8_t> FBlock;
};

// Reads one image from in. Returns false, leaving image as it was, when the header is rejected:
// an unknown magic, a width or height below 1, or a raw map's (P5, P6) maximum value above
// 65535. Raises EReadError when the file cannot be read.
bool ReadNetpbm(TByteStream& in, TImage& image, TImageParams& params);
