// libFuzzer entry for the page layout writer of pdftohtml (clang only; see "Fuzzing" in the
// README for the command). The input is read as a page of text pieces and pictures anywhere,
// of any size, rotated or not, with glyphs that may carry accents; the laid-out page must keep
// every position inside the units its readers take, keep the regions in order, and escape
// every text.
#include "PageLayout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

using namespace pdftohtml;

namespace {

double Coordinate(FuzzedDataProvider& in, double scale) {
    switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return in.ConsumeFloatingPoint<double>();
    default:
        return in.ConsumeFloatingPointInRange(-50.0, 800.0) * scale;
    }
}

void Check(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Pages as large as a UserUnit makes them, now and then.
    const double scale = in.ConsumeBool() ? 1.0 : in.ConsumeFloatingPointInRange(1.0, 1e7);
    std::vector<TTextPiece> texts;
    std::vector<TPicturePiece> pictures;
    while (in.remaining_bytes() > 0 && texts.size() + pictures.size() < 300) {
        if (in.ConsumeIntegralInRange(0, 7) == 0) {
            TPicturePiece picture;
            picture.Left = Coordinate(in, scale);
            picture.Top = Coordinate(in, scale);
            picture.Right = picture.Left + in.ConsumeFloatingPointInRange(0.0, 600.0) * scale;
            picture.Bottom = picture.Top + in.ConsumeFloatingPointInRange(0.0, 600.0) * scale;
            picture.FileName = "x-1_" + std::to_string(pictures.size() + 1) + ".jpg";
            pictures.push_back(picture);
            continue;
        }
        TTextPiece piece;
        piece.Left = Coordinate(in, scale);
        piece.Baseline = Coordinate(in, scale);
        piece.Size = in.ConsumeFloatingPointInRange(0.0, 80.0) * scale;
        piece.Right = piece.Left + in.ConsumeFloatingPointInRange(-5.0, 500.0) * scale;
        piece.Top = piece.Baseline - 0.9 * piece.Size;
        piece.Bottom = piece.Baseline + 0.3 * piece.Size;
        piece.Rotated = in.ConsumeIntegralInRange(0, 9) == 0;
        // Glyphs as MuPDF gives them: any code point, spacing accents among them.
        std::vector<TGlyph> glyphs;
        const int count = in.ConsumeIntegralInRange(0, 24);
        double x = piece.Left;
        for (int k = 0; k < count; ++k) {
            static const int Accents[] = {0xB4, 0xB8, 0x2C6, 0x2C7, 0x2DC, 0x60, 0x131, '-', 0xAD, ' '};
            int c = in.ConsumeBool() ? Accents[in.ConsumeIntegralInRange(0, 9)]
                                     : in.ConsumeIntegralInRange(0, 0x10FFFF);
            double width = in.ConsumeFloatingPointInRange(-3.0, 12.0);
            glyphs.push_back({c, x, x + width});
            x += in.ConsumeFloatingPointInRange(-6.0, 12.0);
        }
        piece.Text = GlyphsToWindows1252(glyphs);
        texts.push_back(piece);
    }

    const std::vector<TLayoutBlock> blocks = LayOutPage(texts, pictures);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const TLayoutBlock& block = blocks[i];
        Check(block.Top >= 0 && block.Left >= 0 && block.Width >= 0 && block.Height >= 0);
        Check(static_cast<long long>(block.Top) + block.Height <= std::numeric_limits<std::int32_t>::max());
        Check(i == 0 || blocks[i - 1].Region <= block.Region);
        if (block.Html.rfind("<img ", 0) != 0)
            Check(block.Html.find_first_of("<>\"\n\r") == std::string::npos);
    }
    std::string html;
    AppendPageHtml(html, 1, Coordinate(in, scale), Coordinate(in, scale), blocks);
    return 0;
}
