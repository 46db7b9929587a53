#pragma once
// Writing an image as a baseline JPEG file through libjpeg.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "converter/Image.h"

// An error that libjpeg itself reports (such as an image too large for JPEG).
class EJPEGError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TJPEGSettings {
    int Quality = 80;
    J_COLOR_SPACE ColorSpace = JCS_YCbCr;
    J_DCT_METHOD DCTMethod = JDCT_ISLOW;
    bool OptimizeHuffman = false;
    int Smoothing = 0;
    bool Progressive = false;
};

// Writes image (not empty) to out: RGB rows handed over one at a time, top row first, a 1-bit
// image as a 24-bit copy; the JFIF header carries the resolution of params in dots per inch;
// no other marker is written. Raises EJPEGError for an error of libjpeg and EWriteError (naming
// fileName) when out cannot be written.
void WriteJPEGStream(std::FILE* out, const std::string& fileName, const TImage& image,
                     const TImageParams& params, const TJPEGSettings& settings);

// Row y of an image as width red, green, blue triples: a pointer to them, in scratch (room for
// width triples) or elsewhere. Asked for once per row, from the top row down.
using TRowSource = std::function<const std::uint8_t*(int y, std::uint8_t* scratch)>;

// The same for an image whose rows come from rows (width and height at least 1); what rows
// raises is passed on.
void WriteJPEGStream(std::FILE* out, const std::string& fileName, int width, int height,
                     const TImageParams& params, const TJPEGSettings& settings, const TRowSource& rows);
