#pragma once
// The image held in memory between reading and writing.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class TPixelFormat {
    pf1bit, // one bit per pixel, 1 = white, leftmost pixel in the most significant bit
    pf24bit // red, green, blue, 8 bits each
};

// What the reader found out about the file, reset before each read.
struct TImageParams {
    int BitsPerSample = 0;
    int SamplesPerPixel = 0;
    int DpiX = 300;
    int DpiY = 300;
};

struct TRGB {
    std::uint8_t R, G, B;
    bool operator==(const TRGB&) const = default;
};

class TImage {
public:
    int Width = 0;
    int Height = 0;
    TPixelFormat PixelFormat = TPixelFormat::pf24bit;
    // The rows, top row first, RowBytes() each. Data may stop short of Height rows (when the
    // file held fewer pixels than its header promised): every pixel it does not hold is white.
    // So a header cannot make us allocate more than the file supplies.
    std::vector<std::uint8_t> Data;

    bool Empty() const { return Width < 1 || Height < 1; }
    std::size_t RowBytes() const;
    TRGB Pixel(int x, int y) const;
    // Row y as width red, green, blue triples: a pointer into Data when the row is there in
    // that form, otherwise the row is built in scratch (Width * 3 bytes).
    const std::uint8_t* RowRGB(int y, std::uint8_t* scratch) const;
};
