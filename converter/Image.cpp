/*
 * Holds the pixel memory and row access of TImage. A table built once at startup turns each 1-bit
 * byte into eight RGB pixels. Blocks of 4 MiB and more are aligned to 2 MiB and marked for huge
 * pages, while smaller ones use operator new. The row and pixel readers treat every byte past the
 * end of Data as white.
 */
#include "converter/Image.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

// The 24 bytes that the eight pixels of one 1-bit byte become.
struct TBitExpansion {
    // Bytes[v] holds eight pixels of three levels each. For example, v = 0x80 gives 255, 255, 255
    // followed by 21 zeros.
    std::array<std::array<std::uint8_t, 24>, 256> Bytes;
    TBitExpansion() {
        for (int value = 0; value < 256; ++value)
            for (int bit = 0; bit < 8; ++bit) {
                std::uint8_t level = (value & (0x80 >> bit)) ? 255 : 0;
                std::fill_n(&Bytes[value][bit * 3], 3, level);
            }
    }
};

const TBitExpansion BitExpansion;

constexpr std::size_t HugePage = 2 * 1024 * 1024;

bool IsLarge(std::size_t count) {
    // FreePixels receives the same count that was allocated, so both functions choose the same
    // kind of block.
    return count >= 2 * HugePage;
}

} // namespace

std::uint8_t* AllocatePixels(std::size_t count) {
    if (!IsLarge(count))
        return static_cast<std::uint8_t*>(::operator new(count));
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires. For
    // example, 5,000,000 bytes become three huge pages, 6,291,456 bytes.
    std::size_t rounded = (count + HugePage - 1) / HugePage * HugePage;
    void* block = std::aligned_alloc(HugePage, rounded);
    if (block == nullptr)
        throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE); // only a hint: without huge pages it just works slower
    return static_cast<std::uint8_t*>(block);
}

void FreePixels(std::uint8_t* block, std::size_t count) noexcept {
    if (IsLarge(count))
        std::free(block);
    else
        ::operator delete(block);
}

std::size_t TImage::RowBytes() const {
    if (Width < 1)
        return 0;
    auto width = static_cast<std::size_t>(Width);
    // For example, a width of 10 gives 2 bytes for 1 bit per pixel and 30 bytes for 24 bits per
    // pixel.
    return PixelFormat == TPixelFormat::pf1bit ? (width + 7) / 8 : width * 3;
}

TRGB TImage::Pixel(int x, int y) const {
    std::size_t row = static_cast<std::size_t>(y) * RowBytes();
    if (PixelFormat == TPixelFormat::pf1bit) {
        std::size_t at = row + static_cast<std::size_t>(x) / 8;
        bool white = at >= Data.size() || (Data[at] & (0x80 >> (x % 8)));
        std::uint8_t level = white ? 255 : 0;
        return {level, level, level};
    }
    std::size_t at = row + static_cast<std::size_t>(x) * 3;
    if (at + 3 > Data.size())
        return {255, 255, 255};
    return {Data[at], Data[at + 1], Data[at + 2]};
}

const std::uint8_t* TImage::RowRGB(int y, std::uint8_t* scratch) const {
    std::size_t rowBytes = RowBytes();
    std::size_t start = static_cast<std::size_t>(y) * rowBytes;
    // held counts the bytes of row y that Data really has, which is 0 when the row starts past its
    // end.
    std::size_t held = start < Data.size() ? std::min(rowBytes, Data.size() - start) : 0;
    std::size_t rgbBytes = static_cast<std::size_t>(Width) * 3;
    if (PixelFormat == TPixelFormat::pf24bit) {
        // A whole 24-bit row is returned in place, without a copy.
        if (held == rowBytes)
            return Data.data() + start;
        if (held > 0)
            std::memcpy(scratch, Data.data() + start, held);
        std::memset(scratch + held, 255, rgbBytes - held);
        return scratch;
    }
    // For example, Width 10 with both bytes held gives one full byte, 24 bytes of RGB. The second
    // byte's expansion then supplies the remaining 6 bytes, which are its first two pixels.
    std::size_t fullBytes = std::min(held, static_cast<std::size_t>(Width) / 8);
    for (std::size_t i = 0; i < fullBytes; ++i)
        std::memcpy(scratch + i * 24, BitExpansion.Bytes[Data[start + i]].data(), 24);
    std::size_t done = fullBytes * 24;
    if (held > fullBytes) // the last byte of the row holds fewer than eight pixels
        std::memcpy(scratch + done, BitExpansion.Bytes[Data[start + fullBytes]].data(), rgbBytes - done);
    else
        std::memset(scratch + done, 255, rgbBytes - done);
    return scratch;
}
