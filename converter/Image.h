#pragma once
// The image held in memory between reading and writing.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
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

// The allocator of pixel memory. A large block is asked for in huge pages where the system
// offers them (a 4000 x 3000 pixmap is 36 MB, some 9000 page faults in 4 KiB pages), and
// resizing does not zero the bytes: the reader overwrites them at once.
std::uint8_t* AllocatePixels(std::size_t bytes);
void FreePixels(std::uint8_t* block, std::size_t bytes) noexcept;

template <typename T> struct TPixelAllocator {
    using value_type = T;
    TPixelAllocator() = default;
    template <typename U> TPixelAllocator(const TPixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return reinterpret_cast<T*>(AllocatePixels(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept {
        FreePixels(reinterpret_cast<std::uint8_t*>(block), count * sizeof(T));
    }
    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... TArgs> void construct(U* at, TArgs&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<TArgs>(args)...);
    }
    template <typename U> bool operator==(const TPixelAllocator<U>&) const noexcept { return true; }
};

using TPixelData = std::vector<std::uint8_t, TPixelAllocator<std::uint8_t>>;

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
    TPixelData Data;

    bool Empty() const { return Width < 1 || Height < 1; }
    std::size_t RowBytes() const;
    TRGB Pixel(int x, int y) const;
    // Row y as width red, green, blue triples: a pointer into Data when the row is there in
    // that form, otherwise the row is built in scratch (Width * 3 bytes).
    const std::uint8_t* RowRGB(int y, std::uint8_t* scratch) const;
};
