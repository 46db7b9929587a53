#include "converter/NetpbmReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct TToken {
    std::size_t Length = 0; // 0: the end of the file was reached first
    char Text[2] = {};      // its first two characters, enough for a magic
    long long Number = -1;  // -1 when it is not a decimal number that fits 32 bits
};

bool IsAlnum(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The token is never kept whole: a file of one endless token must not fill the memory.
TToken NextToken(TByteStream& in) {
    int c;
    for (;;) {
        c = in.Get();
        if (c < 0)
            return {};
        if (c == '#') {
            do
                c = in.Get();
            while (c >= 0 && c != '\r' && c != '\n');
            continue;
        }
        if (IsAlnum(c))
            break;
    }
    TToken token;
    long long value = 0;
    bool number = true;
    do {
        if (token.Length < 2)
            token.Text[token.Length] = static_cast<char>(c);
        ++token.Length;
        if (c >= '0' && c <= '9' && number) {
            value = value * 10 + (c - '0');
            if (value > std::numeric_limits<std::int32_t>::max())
                number = false;
        } else {
            number = false;
        }
        c = in.Get(); // the byte that ends the token goes with it
    } while (IsAlnum(c));
    token.Number = number ? value : -1;
    return token;
}

// A width or height: a token of the number 0 does not count, the next one is taken instead.
long long NextDimension(TByteStream& in) {
    for (;;) {
        TToken token = NextToken(in);
        if (token.Length == 0 || token.Number != 0)
            return token.Number;
    }
}

// a * b, or limit when that is smaller (without overflowing on the way).
std::uint64_t ProductUpTo(std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
    if (b != 0 && a > limit / b)
        return limit;
    return std::min(a * b, limit);
}

// round(sample / maxValue * 255), halves to even. Samples above the maximum value give 255; a
// maximum value below 1 (0, missing or not a number) leaves nothing to scale by, so the sample
// is taken as it is.
std::uint8_t Scale(long long sample, long long maxValue) {
    if (sample <= 0)
        return 0;
    if (maxValue < 1)
        return static_cast<std::uint8_t>(std::min<long long>(sample, 255));
    double level = std::nearbyint(static_cast<double>(sample) / static_cast<double>(maxValue) * 255.0);
    return static_cast<std::uint8_t>(std::min(level, 255.0));
}

} // namespace

bool TNetpbmReader::ReadHeader(TImageParams& params) {
    TToken magic = NextToken(FIn);
    if (magic.Length != 2 || magic.Text[0] != 'P' || magic.Text[1] < '1' || magic.Text[1] > '6')
        return false;
    int kind = magic.Text[1] - '0';
    long long width = NextDimension(FIn);
    if (width < 1)
        return false;
    long long height = NextDimension(FIn);
    if (height < 1)
        return false;
    long long maxValue = 1;
    if (kind != 1 && kind != 4)
        maxValue = NextToken(FIn).Number;
    if ((kind == 5 || kind == 6) && maxValue > 65535)
        return false;

    FKind = kind;
    FWidth = static_cast<int>(width);
    FHeight = static_cast<int>(height);
    FMaxValue = maxValue;
    bool bitmap = kind == 1 || kind == 4;
    FPixelFormat = bitmap ? TPixelFormat::pf1bit : TPixelFormat::pf24bit;
    params.SamplesPerPixel = kind == 3 || kind == 6 ? 3 : 1;
    params.BitsPerSample = bitmap ? 1 : maxValue > 255 && kind >= 5 ? 16 : 8;
    if (kind == 5 && maxValue <= 255)
        for (int sample = 0; sample < 256; ++sample)
            FLevels[sample] = maxValue < 255 ? Scale(sample, maxValue) : static_cast<std::uint8_t>(sample);
    return true;
}

void TNetpbmReader::ReadRows(TImage& band) {
    band.Width = FWidth;
    band.PixelFormat = FPixelFormat;
    band.Data.clear();
    FBand = &band;
    FPixels = static_cast<std::uint64_t>(band.Width) * static_cast<std::uint64_t>(std::max(band.Height, 0));
    switch (FKind) {
    case 1:
        ReadP1();
        break;
    case 2:
        ReadASCII(1);
        break;
    case 3:
        ReadASCII(3);
        break;
    case 4:
        ReadP4();
        break;
    case 5:
        ReadP5();
        break;
    case 6:
        ReadP6();
        break;
    }
    FBand = nullptr;
}

void TNetpbmReader::ReadP1() {
    std::size_t rowBytes = FBand->RowBytes();
    TPixelData& data = FBand->Data;
    for (std::uint64_t y = 0; y < static_cast<std::uint64_t>(FBand->Height); ++y)
        for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(FBand->Width); ++x) {
            int c;
            do
                c = FIn.Get();
            while (c >= 0 && c != '0' && c != '1');
            if (c < 0)
                return;
            // Grown pixel by pixel: every pixel stored has cost a byte of the file.
            std::size_t at = static_cast<std::size_t>(y * rowBytes + x / 8);
            if (at >= data.size())
                data.resize(at + 1, 0xFF);
            if (c == '1')
                data[at] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
        }
}

void TNetpbmReader::ReadASCII(int samplesPerPixel) {
    TPixelData& data = FBand->Data;
    std::array<std::uint8_t, 3> pixel{};
    for (std::uint64_t i = 0; i < FPixels; ++i) {
        for (int s = 0; s < samplesPerPixel; ++s) {
            TToken token = NextToken(FIn);
            if (token.Length == 0)
                return; // a pixel not read to its end stays white
            pixel[s] = Scale(token.Number < 0 ? 0 : token.Number, FMaxValue);
        }
        if (samplesPerPixel == 1)
            pixel[1] = pixel[2] = pixel[0];
        data.insert(data.end(), pixel.begin(), pixel.end());
    }
}

template <typename TConvert>
void TNetpbmReader::ReadUnits(std::size_t unitBytes, std::size_t outBytes, TConvert convert) {
    // Only as many units as the file can still supply are allocated.
    std::uint64_t units = std::min<std::uint64_t>(FPixels, FIn.Remaining() / unitBytes);
    TPixelData& data = FBand->Data;
    data.resize(static_cast<std::size_t>(units) * outBytes);
    if (unitBytes == outBytes) { // the units are stored as they are read
        std::size_t got = FIn.Read(data.data(), data.size());
        data.resize(got / unitBytes * unitBytes);
        convert(data.data(), got / unitBytes, data.data());
        return;
    }
    constexpr std::size_t BlockUnits = 16 * 1024;
    // Kept between calls: a band of one row is read thousands of times.
    FBlock.resize(static_cast<std::size_t>(std::min<std::uint64_t>(BlockUnits, units)) * unitBytes);
    std::size_t done = 0;
    while (done < units) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(BlockUnits, units - done));
        std::size_t got = FIn.Read(FBlock.data(), want * unitBytes) / unitBytes;
        convert(FBlock.data(), got, data.data() + done * outBytes);
        done += got;
        if (got < want)
            break;
    }
    data.resize(done * outBytes);
}

void TNetpbmReader::ReadP4() {
    // A unit is one byte of eight pixels here; the rows are whole bytes each.
    FPixels = ProductUpTo(FBand->RowBytes(), static_cast<std::uint64_t>(FBand->Height),
                          std::numeric_limits<std::uint64_t>::max());
    ReadUnits(1, 1, [](std::uint8_t* bytes, std::size_t count, std::uint8_t*) {
        for (std::size_t i = 0; i < count; ++i) // 1 = black in the file, 1 = white in the image
            bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
    });
}

void TNetpbmReader::ReadP5() {
    if (FMaxValue > 255) { // two bytes per sample, big-endian
        long long maxValue = FMaxValue;
        ReadUnits(2, 3, [maxValue](const std::uint8_t* source, std::size_t count, std::uint8_t* dest) {
            for (std::size_t i = 0; i < count; ++i, source += 2, dest += 3)
                dest[0] = dest[1] = dest[2] = Scale(source[0] * 256 + source[1], maxValue);
        });
        return;
    }
    const std::array<std::uint8_t, 256>& levels = FLevels;
    ReadUnits(1, 3, [&levels](const std::uint8_t* source, std::size_t count, std::uint8_t* dest) {
        for (std::size_t i = 0; i < count; ++i, dest += 3)
            dest[0] = dest[1] = dest[2] = levels[source[i]];
    });
}

void TNetpbmReader::ReadP6() {
    // The samples are taken as they are, not scaled by the maximum value.
    if (FMaxValue < 256) {
        ReadUnits(3, 3, [](std::uint8_t*, std::size_t, std::uint8_t*) {});
        return;
    }
    ReadUnits(6, 3, [](const std::uint8_t* source, std::size_t count, std::uint8_t* dest) {
        for (std::size_t i = 0; i < count; ++i, source += 6, dest += 3) { // the high bytes
            dest[0] = source[0];
            dest[1] = source[2];
            dest[2] = source[4];
        }
    });
}

bool ReadNetpbm(TByteStream& in, TImage& image, TImageParams& params) {
    TNetpbmReader reader(in);
    if (!reader.ReadHeader(params))
        return false;
    TImage result;
    result.Height = reader.Height();
    reader.ReadRows(result);
    image = std::move(result);
    return true;
}
