// Writes 8-bit gray or RGB samples as a baseline JPEG file with libjpeg.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>

namespace pdftohtml {

class EJpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether libjpeg can hold a picture of this size at all.
bool CanWriteJpeg(int width, int height);

// components is 1 (gray) or 3 (RGB); rows follow each other stride bytes apart.
void WriteJpeg(const std::filesystem::path& fileName, int width, int height, int components,
               const unsigned char* samples, std::ptrdiff_t stride, int quality = 90);

} // namespace pdftohtml
