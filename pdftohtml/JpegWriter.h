// Encodes 8-bit gray or RGB samples as a baseline JPEG with libjpeg.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace pdftohtml {

class EJpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether libjpeg can hold a picture of this size at all.
bool CanWriteJpeg(int width, int height);

// The JPEG file's bytes. components is 1 (gray) or 3 (RGB); rows follow each other stride bytes
// apart. Encoded in memory, so that writing the file is the caller's, with its own errors.
std::vector<unsigned char> EncodeJpeg(int width, int height, int components, const unsigned char* samples,
                                      std::ptrdiff_t stride, int quality = 90);

} // namespace pdftohtml
