// Writes the benchmark images: a photo-like pixmap, and a text page as a bitmap together with
// the same page as a pixmap (what cjpeg is given in its place).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Success is judged by fopen and fclose alone, so a folder that does not exist gives false.
bool Write(const std::string& file, const std::string& header, const std::vector<unsigned char>& raster) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    std::fwrite(header.data(), 1, header.size(), out);
    std::fwrite(raster.data(), 1, raster.size(), out);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_pnm FOLDER WIDTH HEIGHT\n");
        return 2;
    }
    std::string folder = argv[1];
    // A size that is not a number parses as 0, which leaves the rasters empty and writes headers
    // only.
    int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    // The "WIDTH HEIGHT" line that all three headers share.
    std::string size = std::to_string(width) + " " + std::to_string(height) + "\n";

    // Smooth shading, a few hard-edged shapes and some sensor noise.
    std::vector<unsigned char> photo(static_cast<std::size_t>(width) * height * 3);
    // A fixed seed, so every run writes the same noise and the same images.
    unsigned noise = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; unsigned arithmetic wraps modulo 2^32.
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give 0..15, so n runs from -8 to 7 and is added to every channel.
            int n = static_cast<int>(noise >> 28) - 8;
            double fx = double(x) / width, fy = double(y) / height;
            double r = 128 + 100 * std::sin(fx * 7 + fy * 3), g = 120 + 90 * std::cos(fy * 9 - fx * 2),
                   b = 60 + 150 * fx * fy;
            double dx = fx - 0.6, dy = fy - 0.4;
            // A disc of radius 0.2 around (0.6, 0.4) in coordinates scaled to 0..1, so it is
            // stretched on an image that is not square.
            if (dx * dx + dy * dy < 0.04)
                r = 240, g = 200, b = 30;
            // Blocks of 97 by 89 pixels whose column and row indexes add up to a multiple of 7
            // form diagonal bands with a dark green channel.
            if ((x / 97 + y / 89) % 7 == 0)
                g = 20;
            unsigned char* p = &photo[(static_cast<std::size_t>(y) * width + x) * 3];
            // Clamped before the narrowing cast, so a value past 0..255 cannot wrap around.
            p[0] = static_cast<unsigned char>(std::fmin(255, std::fmax(0, r + n)));
            p[1] = static_cast<unsigned char>(std::fmin(255, std::fmax(0, g + n)));
            p[2] = static_cast<unsigned char>(std::fmin(255, std::fmax(0, b + n)));
        }
    bool ok = Write(folder + "/photo.ppm", "P6\n" + size + "255\n", photo);

    // A page of "text": lines of word-shaped black blocks with ragged glyph edges.
    std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<unsigned char> bits(rowBytes * height, 0),
        page(static_cast<std::size_t>(width) * height * 3, 255);
    for (int y = 0; y < height; ++y) {
        // A text line every 60 rows: rows 10 to 40 of each band are drawn, which leaves a 29-row
        // gap between lines.
        int line = y % 60;
        if (line < 10 || line > 40)
            continue;
        // Margins of width / 12 on the left and the right.
        for (int x = width / 12; x < width - width / 12; ++x) {
            // Every ninth 37-pixel column stays blank as a gap between words; y / 60 shifts the
            // gaps from one line to the next.
            int word = (x / 37 + y / 60) % 9;
            bool black = word != 0 && ((x * 7 + y * 3) % 11 < 5 || (x % 6 == 0));
            if (!black)
                continue;
            // The most significant bit comes first: x = 9 sets 0x40 in byte 1 of the row.
            bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
                static_cast<unsigned char>(0x80 >> (x % 8));
            unsigned char* p = &page[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = p[1] = p[2] = 0;
        }
    }
    // The call comes before "&& ok", so every file is still written after an earlier one failed.
    ok = Write(folder + "/page.pbm", "P4\n" + size, bits) && ok;
    ok = Write(folder + "/page-as-ppm.ppm", "P6\n" + size + "255\n", page) && ok;
    return ok ? 0 : 1;
}
