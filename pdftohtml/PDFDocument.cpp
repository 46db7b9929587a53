#include "PDFDocument.h"

#include "JpegWriter.h"
#include "PageRecognizer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace pdftohtml {

namespace {

// MuPDF keeps fonts and decoded pictures for reuse across pages; a bounded store keeps a long
// document from growing without end.
constexpr size_t StoreLimit = 64u << 20;

// Runs f, a MuPDF call, and turns a MuPDF error into EPDFError. f must construct nothing with a
// destructor: MuPDF leaves it by a long jump.
template <class F> auto Guarded(fz_context* context, const char* what, F f) -> decltype(f()) {
    using TResult = decltype(f());
    bool failed = false;
    if constexpr (std::is_void_v<TResult>) {
        fz_try(context) {
            f();
        }
        fz_catch(context) {
            failed = true;
        }
        if (failed)
            throw EPDFError(std::string(what) + ": " + fz_caught_message(context));
    } else {
        TResult result{};
        fz_var(result);
        fz_try(context) {
            result = f();
        }
        fz_catch(context) {
            failed = true;
        }
        if (failed)
            throw EPDFError(std::string(what) + ": " + fz_caught_message(context));
        return result;
    }
}

// As Guarded, for the decoding of one picture: its failure costs that picture only.
template <class F> auto GuardedPicture(fz_context* context, const char* what, F f) -> decltype(f()) {
    try {
        return Guarded(context, what, f);
    } catch (const EPDFError& error) {
        throw EPictureError(error.what());
    }
}

void PrintWarning(void*, const char* message) {
    std::fprintf(stderr, "pdftohtml: warning: %s\n", message);
}

// Errors are reported once, by whoever catches them.
void IgnoreError(void*, const char*) {}

struct TPageDrop {
    fz_context* Context;
    void operator()(fz_page* page) const { fz_drop_page(Context, page); }
};
struct TTextPageDrop {
    fz_context* Context;
    void operator()(fz_stext_page* page) const { fz_drop_stext_page(Context, page); }
};
struct TPixmapDrop {
    fz_context* Context;
    void operator()(fz_pixmap* pixmap) const { fz_drop_pixmap(Context, pixmap); }
};
using TPixmapPtr = std::unique_ptr<fz_pixmap, TPixmapDrop>;

bool IsHorizontal(const fz_stext_line& line) {
    return line.wmode == 0 && line.dir.x > 0.99f;
}

TTextPiece ReadLine(const fz_stext_line& line, const fz_rect& page) {
    TTextPiece piece;
    piece.Left = line.bbox.x0 - page.x0;
    piece.Top = line.bbox.y0 - page.y0;
    piece.Right = line.bbox.x1 - page.x0;
    piece.Bottom = line.bbox.y1 - page.y0;
    // Lines that do not run left to right are placed by their box alone, apart from the others.
    piece.Rotated = !IsHorizontal(line);
    piece.Baseline = !piece.Rotated && line.first_char ? line.first_char->origin.y - page.y0 : piece.Bottom;
    bool accents = false;
    for (const fz_stext_char* c = line.first_char; c; c = c->next) {
        piece.Size = std::max(piece.Size, static_cast<double>(c->size));
        piece.Text += EncodeUnicode(c->c);
        accents = accents || IsSpacingAccent(c->c);
    }
    // Only a line with an accent in it needs the glyphs' places, to compose it with its letter.
    if (accents) {
        std::vector<TGlyph> glyphs;
        for (const fz_stext_char* c = line.first_char; c; c = c->next) {
            fz_rect box = fz_rect_from_quad(c->quad);
            glyphs.push_back({c->c, box.x0, box.x1});
        }
        piece.Text = GlyphsToText(glyphs);
    }
    return piece;
}

// A DCT-coded picture can be copied as it stands when any reader shows it as the page does:
// gray or RGB, no decode array or colour key, no CMYK inversion, no colour transform switched off.
bool IsPlainJpeg(fz_context* context, const fz_image& image, const fz_compressed_buffer* compressed) {
    if (!compressed || compressed->params.type != FZ_IMAGE_JPEG || !compressed->buffer)
        return false;
    if (image.use_decode || image.use_colorkey || image.invert_cmyk_jpeg || image.imagemask || image.bpc != 8)
        return false;
    bool gray = image.n == 1 && fz_colorspace_is_gray(context, image.colorspace);
    bool rgb = image.n == 3 && fz_colorspace_is_rgb(context, image.colorspace) &&
               compressed->params.u.jpeg.color_transform != 0;
    if (!gray && !rgb)
        return false;
    unsigned char* data = nullptr;
    size_t size = fz_buffer_storage(context, compressed->buffer, &data);
    return size > 2 && data[0] == 0xFF && data[1] == 0xD8;
}

// Pictures are made no larger than this on their long side, unless the page shows them so large
// that ViewDpi needs more: enough for the views and the RTF, and a bound on memory.
constexpr int MaxPictureSide = 2000;
constexpr double ViewDpi = 150;
// Nor larger than this however large the page (an A3 page at ViewDpi): a picture of the limit
// on both sides, in RGB, takes 27 MB.
constexpr int LargestPictureSide = 3000;
// Smaller than this on both sides (in points) a picture is a speck, not worth a picture file.
constexpr double SpeckSize = 3;
// A picture covering this share of a page that has text is the scan behind a text layer.
constexpr double ScanShare = 0.85;
// Pictures this close (in points) touch: tiles of one picture.
constexpr double TileGap = 1;

struct TStreamDrop {
    fz_context* Context;
    void operator()(fz_stream* stream) const { fz_drop_stream(Context, stream); }
};
struct TDeviceDrop {
    fz_context* Context;
    void operator()(fz_device* device) const { fz_drop_device(Context, device); }
};

// Samples of a picture ready for the JPEG encoder.
struct TSamples {
    int Width = 0, Height = 0, Components = 1;
    std::vector<unsigned char> Data;
};

// Averages rows of samples down by a whole factor into out, a band of rows at a time: only one
// band of sums is ever held.
class TShrinker {
public:
    TShrinker(TSamples& out, int box)
        : Out(out), Box(box), Sums(static_cast<size_t>(out.Width) * out.Components), Counts(out.Width) {}
    // Adds the pixel at x of the current row, one value (0 to 255) per component.
    void Add(int x, const int* values) {
        unsigned* sum = &Sums[static_cast<size_t>(x / Box) * Out.Components];
        for (int k = 0; k < Out.Components; ++k)
            sum[k] += static_cast<unsigned>(std::clamp(values[k], 0, 255));
        ++Counts[x / Box];
    }
    // Ends row y; a band is written when it is full or when last.
    void EndRow(int y, bool last) {
        if ((y + 1) % Box != 0 && !last)
            return;
        unsigned char* target = Out.Data.data() + static_cast<size_t>(y / Box) * Out.Width * Out.Components;
        for (int x = 0; x < Out.Width; ++x)
            for (int k = 0; k < Out.Components; ++k)
                target[x * Out.Components + k] =
                    static_cast<unsigned char>(Counts[x] ? Sums[x * Out.Components + k] / Counts[x] : 255);
        std::fill(Sums.begin(), Sums.end(), 0u);
        std::fill(Counts.begin(), Counts.end(), 0u);
    }

private:
    TSamples& Out;
    const int Box;
    std::vector<unsigned> Sums;
    std::vector<unsigned> Counts;
};

// The long side a picture shown in box needs.
int PictureLimit(const fz_rect& box) {
    double shown = std::max(box.x1 - box.x0, box.y1 - box.y0) * ViewDpi / 72;
    return static_cast<int>(
        std::min<double>(LargestPictureSide, std::max<double>(MaxPictureSide, std::ceil(shown))));
}

void WriteEncoded(const std::filesystem::path& folder, std::string& name, const TSamples& samples) {
    std::vector<unsigned char> bytes;
    try {
        bytes = EncodeJpeg(samples.Width, samples.Height, samples.Components, samples.Data.data(),
                           static_cast<ptrdiff_t>(samples.Width) * samples.Components);
    } catch (const EJpegError& error) {
        throw EPictureError(error.what());
    }
    int fd = CreateNewFile(folder, name);
    WriteNewFile(fd, folder / name, bytes.data(), bytes.size());
}

// Decodes a picture of many more pixels than it needs straight into a size factor times smaller,
// a band of rows at a time, so that no buffer of the whole picture is ever made (a scan of
// 9000 x 10000 one-bit pixels would take 90 MB as gray). false for kinds of picture it does not
// know (indexed colours, masks, odd depths); MuPDF decodes those.
bool DecodeReduced(fz_context* context, fz_image* image, int factor, TSamples& out) {
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(context, image);
    if (!compressed || image->use_colorkey || image->mask || image->w <= 0 || image->h <= 0)
        return false;
    int bpc = image->bpc;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8)
        return false;
    int n = image->imagemask ? 1 : image->n;
    fz_colorspace* colorspace = image->colorspace;
    bool gray = image->imagemask || (n == 1 && colorspace && fz_colorspace_is_gray(context, colorspace));
    bool rgb = n == 3 && colorspace && fz_colorspace_is_rgb(context, colorspace);
    bool cmyk = n == 4 && colorspace && fz_colorspace_is_cmyk(context, colorspace);
    if (!gray && !rgb && !cmyk)
        return false;

    // JPEG shrinks by powers of two as it decodes (the other decoders leave the factor as it
    // is without using it); the rest is averaged here.
    int l2factor = 0;
    while (compressed->params.type == FZ_IMAGE_JPEG && (2 << l2factor) <= factor && l2factor < 3)
        ++l2factor;
    std::unique_ptr<fz_stream, TStreamDrop> stream(
        GuardedPicture(
            context, "cannot decode a picture",
            [&] { return fz_open_image_decomp_stream_from_buffer(context, compressed, &l2factor); }),
        TStreamDrop{context});
    const int scale = 1 << l2factor;
    const int width = (image->w + scale - 1) / scale, height = (image->h + scale - 1) / scale;
    const int box = std::max(1, (factor + scale - 1) / scale);
    out.Width = (width + box - 1) / box;
    out.Height = (height + box - 1) / box;
    out.Components = gray ? 1 : 3;
    out.Data.assign(static_cast<size_t>(out.Width) * out.Height * out.Components, 255);

    // Sample values after the decode array, 0 to 255 per component.
    const int maximum = (1 << bpc) - 1;
    float low[4], high[4];
    for (int k = 0; k < n; ++k) {
        low[k] = image->use_decode ? image->decode[2 * k] : 0.0f;
        high[k] = image->use_decode ? image->decode[2 * k + 1] : 1.0f;
        if (image->imagemask && !image->use_decode) {
            // A stencil paints (black here) where its sample is 0.
            low[k] = 0;
            high[k] = 1;
        }
    }
    const size_t rowBytes = (static_cast<size_t>(width) * n * bpc + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    TShrinker shrinker(out, box);
    auto sample = [&](size_t index) -> int {
        size_t bit = index * bpc;
        int value = (row[bit / 8] >> (8 - bpc - static_cast<int>(bit % 8))) & maximum;
        return value;
    };
    bool ended = false;
    for (int y = 0; y < height && !ended; ++y) {
        size_t got = 0;
        fz_stream* from = stream.get();
        unsigned char* into = row.data();
        try {
            got = Guarded(context, "cannot decode a picture",
                          [&] { return fz_read(context, from, into, rowBytes); });
        } catch (const EPDFError&) {
            got = 0;
        }
        // A picture cut short shows white below its end, as MuPDF shows it.
        if (got < rowBytes) {
            ended = true;
            if (got == 0)
                break;
            std::fill(row.begin() + got, row.end(), 0);
        }
        for (int x = 0; x < width; ++x) {
            float c[4];
            for (int k = 0; k < n; ++k) {
                int value = sample(static_cast<size_t>(x) * n + k);
                c[k] = low[k] + (high[k] - low[k]) * value / maximum;
            }
            int rgbValues[3];
            if (image->imagemask)
                rgbValues[0] = c[0] < 0.5f ? 0 : 255;
            else if (gray)
                rgbValues[0] = static_cast<int>(c[0] * 255 + 0.5f);
            else if (rgb)
                for (int k = 0; k < 3; ++k)
                    rgbValues[k] = static_cast<int>(c[k] * 255 + 0.5f);
            else
                for (int k = 0; k < 3; ++k)
                    rgbValues[k] = static_cast<int>((1 - c[k]) * (1 - c[3]) * 255 + 0.5f);
            shrinker.Add(x, rgbValues);
        }
        shrinker.EndRow(y, y + 1 == height || ended);
    }
    return true;
}

// Turns a decoded pixmap into gray or RGB samples, transparent parts on white, at most limit
// pixels on the long side (averaged down by a whole factor).
TSamples FromPixmap(fz_context* context, fz_image* image, TPixmapPtr pixmap, int limit) {
    fz_colorspace* colorspace = fz_pixmap_colorspace(context, pixmap.get());
    bool gray = colorspace && fz_colorspace_is_gray(context, colorspace) &&
                fz_pixmap_spots(context, pixmap.get()) == 0;
    if (colorspace && !gray &&
        !(fz_colorspace_is_rgb(context, colorspace) && fz_pixmap_spots(context, pixmap.get()) == 0)) {
        fz_pixmap* source = pixmap.get();
        pixmap.reset(GuardedPicture(context, "cannot convert a picture", [&] {
            return fz_convert_pixmap(context, source, fz_device_rgb(context), nullptr, nullptr,
                                     fz_default_color_params, 1);
        }));
    }
    int width = fz_pixmap_width(context, pixmap.get());
    int height = fz_pixmap_height(context, pixmap.get());
    int box = std::max(1, (std::max(width, height) + limit - 1) / limit);
    int n = fz_pixmap_components(context, pixmap.get());
    int alpha = fz_pixmap_alpha(context, pixmap.get());
    int colorants = n - alpha;
    ptrdiff_t stride = fz_pixmap_stride(context, pixmap.get());
    const unsigned char* samples = fz_pixmap_samples(context, pixmap.get());

    // A soft mask of the picture's own size says how much of each pixel shows; where it shows
    // little, the white of the page comes through.
    TPixmapPtr mask(nullptr, TPixmapDrop{context});
    if (image && image->mask && !alpha) {
        fz_image* source = image->mask;
        mask.reset(GuardedPicture(context, "cannot decode a picture's mask", [&] {
            return fz_get_pixmap_from_image(context, source, nullptr, nullptr, nullptr, nullptr);
        }));
        if (fz_pixmap_width(context, mask.get()) != width ||
            fz_pixmap_height(context, mask.get()) != height || fz_pixmap_components(context, mask.get()) != 1)
            mask.reset();
    }
    const unsigned char* maskSamples = mask ? fz_pixmap_samples(context, mask.get()) : nullptr;
    ptrdiff_t maskStride = mask ? fz_pixmap_stride(context, mask.get()) : 0;

    // colorants 0 is a stencil mask: painted, in black here, where its alpha is set.
    TSamples out;
    if (box == 1 && !alpha && !maskSamples && (colorants == 1 || colorants == 3)) {
        // Already what the encoder takes: copied row by row, without a look at each pixel.
        out.Components = colorants;
        out.Width = width;
        out.Height = height;
        out.Data.resize(static_cast<size_t>(width) * height * colorants);
        for (int y = 0; y < height; ++y)
            std::memcpy(out.Data.data() + static_cast<size_t>(y) * width * colorants, samples + y * stride,
                        static_cast<size_t>(width) * colorants);
        return out;
    }
    out.Components = colorants == 3 ? 3 : 1;
    out.Width = (width + box - 1) / box;
    out.Height = (height + box - 1) / box;
    if (!CanWriteJpeg(out.Width, out.Height))
        throw EPictureError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels does not fit in a JPEG file");
    out.Data.resize(static_cast<size_t>(out.Width) * out.Height * out.Components);
    TShrinker shrinker(out, box);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = samples + y * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = row + x * n;
            int values[3];
            for (int k = 0; k < out.Components; ++k) {
                if (colorants == 0)
                    values[k] = 255 - pixel[0];
                else if (alpha) // premultiplied: white adds what alpha leaves
                    values[k] = std::min(255, pixel[k] + 255 - pixel[n - 1]);
                else if (maskSamples) {
                    int shown = maskSamples[y * maskStride + x];
                    values[k] = (pixel[k] * shown + 255 * (255 - shown) + 127) / 255;
                } else
                    values[k] = pixel[k];
            }
            shrinker.Add(x, values);
        }
        shrinker.EndRow(y, y + 1 == height);
    }
    return out;
}

// Writes one picture shown in box: a plain JPEG of a sensible size as it stands, anything else
// decoded (a large one to a smaller size) and encoded anew.
void WritePicture(fz_context* context, fz_image* image, const fz_rect& box,
                  const std::filesystem::path& folder, std::string& name) {
    const int limit = PictureLimit(box);
    const int side = std::max(image->w, image->h);
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(context, image);
    if (side <= limit && IsPlainJpeg(context, *image, compressed)) {
        unsigned char* data = nullptr;
        size_t size = fz_buffer_storage(context, compressed->buffer, &data);
        int fd = CreateNewFile(folder, name);
        WriteNewFile(fd, folder / name, data, size);
        return;
    }
    TSamples samples;
    if (side > limit && DecodeReduced(context, image, (side + limit - 1) / limit, samples)) {
        WriteEncoded(folder, name, samples);
        return;
    }
    // MuPDF decodes the rest, a large picture already at a power of two smaller.
    fz_matrix ctm = fz_scale(static_cast<float>(std::min(image->w, limit)),
                             static_cast<float>(std::min(image->h, limit)));
    fz_matrix* wanted = side > limit ? &ctm : nullptr;
    TPixmapPtr pixmap(GuardedPicture(context, "cannot decode a picture",
                                     [&] {
                                         return fz_get_pixmap_from_image(context, image, nullptr, wanted,
                                                                         nullptr, nullptr);
                                     }),
                      TPixmapDrop{context});
    WriteEncoded(folder, name, FromPixmap(context, image, std::move(pixmap), limit));
}

// Passes on only the pictures of a page, for drawing them without the text and lines over them.
struct TPictureDevice {
    fz_device Super;
    fz_device* Target;
};

void PassImage(fz_context* context, fz_device* device, fz_image* image, fz_matrix ctm, float alpha,
               fz_color_params params) {
    fz_fill_image(context, reinterpret_cast<TPictureDevice*>(device)->Target, image, ctm, alpha, params);
}

void PassImageMask(fz_context* context, fz_device* device, fz_image* image, fz_matrix ctm,
                   fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
    fz_fill_image_mask(context, reinterpret_cast<TPictureDevice*>(device)->Target, image, ctm, space, color,
                       alpha, params);
}

// Draws the pictures of the page inside area, as they are shown, into one picture: the tiles
// of a chart become the chart. The resolution is that of its sharpest tile, within the limit.
void WriteTiles(fz_context* context, fz_page* page, const fz_rect& area, double pixelsPerPoint,
                const std::filesystem::path& folder, std::string& name) {
    const double width = area.x1 - area.x0, height = area.y1 - area.y0;
    pixelsPerPoint = std::min(pixelsPerPoint, PictureLimit(area) / std::max(width, height));
    const int w = std::max(1, static_cast<int>(std::ceil(width * pixelsPerPoint)));
    const int h = std::max(1, static_cast<int>(std::ceil(height * pixelsPerPoint)));
    if (!CanWriteJpeg(w, h))
        throw EPictureError("a picture of " + std::to_string(w) + " x " + std::to_string(h) +
                            " pixels does not fit in a JPEG file");
    TPixmapPtr pixmap(
        GuardedPicture(context, "cannot draw a picture",
                       [&] { return fz_new_pixmap(context, fz_device_rgb(context), w, h, nullptr, 0); }),
        TPixmapDrop{context});
    fz_pixmap* target = pixmap.get();
    fz_clear_pixmap_with_value(context, target, 255);
    const float scale = static_cast<float>(pixelsPerPoint);
    fz_matrix ctm = fz_concat(fz_translate(-area.x0, -area.y0), fz_scale(scale, scale));
    std::unique_ptr<fz_device, TDeviceDrop> draw(
        GuardedPicture(context, "cannot draw a picture",
                       [&] { return fz_new_draw_device(context, fz_identity, target); }),
        TDeviceDrop{context});
    std::unique_ptr<fz_device, TDeviceDrop> pictures(
        GuardedPicture(context, "cannot draw a picture",
                       [&] {
                           fz_context* ctx = context; // the name MuPDF's macro takes
                           return &fz_new_derived_device(ctx, TPictureDevice)->Super;
                       }),
        TDeviceDrop{context});
    auto* filter = reinterpret_cast<TPictureDevice*>(pictures.get());
    filter->Target = draw.get();
    filter->Super.fill_image = PassImage;
    filter->Super.fill_image_mask = PassImageMask;
    fz_device* through = pictures.get();
    fz_device* drawing = draw.get();
    GuardedPicture(context, "cannot draw a picture", [&] {
        fz_run_page(context, page, through, ctm, nullptr);
        fz_close_device(context, through);
        fz_close_device(context, drawing);
    });
    WriteEncoded(folder, name, FromPixmap(context, nullptr, std::move(pixmap), std::max(w, h)));
}

// Pages are drawn for OCR at the resolution Tesseract reads best, in grey; a page too large for
// that is drawn at what these limits allow (an A3 page at 300 dpi is 17 million pixels; Tesseract
// takes several times the image in memory).
constexpr double OcrDpi = 300;
constexpr double MaxOcrPixels = 20e6;
constexpr double MaxOcrSide = 30000;
// Areas that the layout analysis takes for pictures are written as pictures only from this
// size (points, on both sides) on: smaller ones are rules, specks and stray marks.
constexpr double MinOcrPictureSide = 24;

// Draws the page in grey and reads it with OCR; the result is placed on the page as bounds
// places the text layer.
TRecognisedPage RecognisePage(fz_context* context, fz_page* page, const fz_rect& bounds,
                              TPageRecognizer& recognizer, const std::string& where) {
    if (recognizer.BeforePage)
        recognizer.BeforePage();
    const double width = bounds.x1 - bounds.x0, height = bounds.y1 - bounds.y0;
    if (!(width > 0 && height > 0))
        return {};
    double pixelsPerPoint = OcrDpi / 72;
    pixelsPerPoint = std::min({pixelsPerPoint, std::sqrt(MaxOcrPixels / (width * height)),
                               MaxOcrSide / std::max(width, height)});
    const fz_matrix ctm = fz_scale(static_cast<float>(pixelsPerPoint), static_cast<float>(pixelsPerPoint));
    TPixmapPtr pixmap(Guarded(context, where.c_str(),
                              [&] { return fz_new_pixmap_from_page(context, page, ctm, fz_device_gray(context), 0); }),
                      TPixmapDrop{context});
    TPageImage image;
    image.Samples = fz_pixmap_samples(context, pixmap.get());
    image.Width = fz_pixmap_width(context, pixmap.get());
    image.Height = fz_pixmap_height(context, pixmap.get());
    image.Stride = static_cast<int>(fz_pixmap_stride(context, pixmap.get()));
    image.PixelsPerPoint = pixelsPerPoint;
    image.Left = fz_pixmap_x(context, pixmap.get()) / pixelsPerPoint - bounds.x0;
    image.Top = fz_pixmap_y(context, pixmap.get()) / pixelsPerPoint - bounds.y0;
    return recognizer.Recognise(image);
}

struct TShownPicture {
    fz_image* Image;
    fz_rect Box; // as shown, on the page
};

size_t FindGroup(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

bool Touch(const fz_rect& a, const fz_rect& b) {
    return a.x0 <= b.x1 + TileGap && b.x0 <= a.x1 + TileGap && a.y0 <= b.y1 + TileGap &&
           b.y0 <= a.y1 + TileGap;
}

} // namespace

int CreateNewFile(const std::filesystem::path& folder, std::string& name) {
    const std::filesystem::path base(name);
    const std::string stem = base.stem().string(), extension = base.extension().string();
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string candidate = attempt == 1 ? name : stem + "-" + std::to_string(attempt) + extension;
        std::filesystem::path fileName = folder / candidate;
        int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            throw EOutputError("cannot create " + fileName.string() + ": " + std::strerror(errno));
    }
    throw EOutputError("cannot create " + (folder / name).string() + ": every name like it is taken");
}

void WriteNewFile(int fd, const std::filesystem::path& fileName, const unsigned char* data, size_t size) {
    int error = 0;
    while (size > 0 && !error) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            error = written < 0 ? errno : ENOSPC;
        else {
            data += written;
            size -= static_cast<size_t>(written);
        }
    }
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(fileName, ignored);
        throw EOutputError("cannot write " + fileName.string() + ": " + std::strerror(error));
    }
}

void TPDFDocument::TContextDrop::operator()(fz_context* context) const {
    fz_drop_context(context);
}

void TPDFDocument::TDocumentDrop::operator()(fz_document* document) const {
    fz_drop_document(Context, document);
}

TPDFDocument::TPDFDocument(const std::filesystem::path& fileName) {
    Context.reset(fz_new_context(nullptr, nullptr, StoreLimit));
    if (!Context)
        throw EPDFError("cannot start MuPDF");
    fz_context* context = Context.get();
    fz_set_warning_callback(context, PrintWarning, nullptr);
    fz_set_error_callback(context, IgnoreError, nullptr);
    // Only the text and the pictures' samples are taken, never colours as shown on screen.
    fz_disable_icc(context);

    // Opened as PDF whatever the file's extension.
    std::string name = fileName.string();
    pdf_document* pdf = Guarded(context, "cannot open the PDF file",
                                [&] { return pdf_open_document(context, name.c_str()); });
    Document = std::unique_ptr<fz_document, TDocumentDrop>(&pdf->super, TDocumentDrop{context});
    fz_document* document = Document.get();

    if (fz_needs_password(context, document) && !fz_authenticate_password(context, document, ""))
        throw EPDFPasswordError("the PDF file is protected by a password");
    Pages = Guarded(context, "cannot read the pages", [&] { return fz_count_pages(context, document); });
    // A file damaged beyond repair still opens, with no page left in it.
    if (Pages <= 0)
        throw EPDFError("the PDF file is damaged: no page could be read");
}

TPDFDocument::~TPDFDocument() = default;

bool TPDFDocument::CanCopyText() const {
    return fz_has_permission(Context.get(), Document.get(), FZ_PERMISSION_COPY);
}

TPageContent TPDFDocument::ReadPage(int index, const std::filesystem::path& folder,
                                    const std::function<std::string(int)>& pictureName,
                                    std::vector<std::filesystem::path>& written,
                                    TPageRecognizer* recognizer) {
    fz_context* context = Context.get();
    fz_document* document = Document.get();
    std::string where = "cannot read page " + std::to_string(index + 1);

    std::unique_ptr<fz_page, TPageDrop> page(
        Guarded(context, where.c_str(), [&] { return fz_load_page(context, document, index); }),
        TPageDrop{context});
    fz_rect bounds = Guarded(context, where.c_str(), [&] { return fz_bound_page(context, page.get()); });
    fz_page* source = page.get();
    auto readText = [&](int flags) {
        fz_stext_options options{};
        options.flags = flags;
        return std::unique_ptr<fz_stext_page, TTextPageDrop>(
            Guarded(context, where.c_str(),
                    [&] { return fz_new_stext_page_from_page(context, source, &options); }),
            TTextPageDrop{context});
    };
    std::unique_ptr<fz_stext_page, TTextPageDrop> text(nullptr, TTextPageDrop{context});
    try {
        text = readText(FZ_STEXT_PRESERVE_IMAGES | FZ_STEXT_MEDIABOX_CLIP);
    } catch (const EPDFError& error) {
        // MuPDF loads some pictures (JPEG 2000) while it runs the page, and one it cannot load
        // ends the run there. Without pictures it skips them, and the page's text comes through.
        std::fprintf(stderr, "pdftohtml: warning: %s; its pictures are left out\n", error.what());
        text = readText(FZ_STEXT_MEDIABOX_CLIP);
    }

    TPageContent content;
    content.Width = bounds.x1 - bounds.x0;
    content.Height = bounds.y1 - bounds.y0;
    std::vector<TShownPicture> shown;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type == FZ_STEXT_BLOCK_TEXT) {
            for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
                content.Texts.push_back(ReadLine(*line, bounds));
            continue;
        }
        if (block->type != FZ_STEXT_BLOCK_IMAGE || !block->u.i.image)
            continue;
        // A picture of no area, or one drawn off the page, is not shown.
        fz_rect box = fz_intersect_rect(block->bbox, bounds);
        if (fz_is_empty_rect(box) || box.x1 - box.x0 < 0.5f || box.y1 - box.y0 < 0.5f)
            continue;
        if (box.x1 - box.x0 < SpeckSize && box.y1 - box.y0 < SpeckSize)
            continue;
        shown.push_back({block->u.i.image, block->bbox});
    }

    // The scan under a text layer repeats the text as pixels.
    const double pageArea = static_cast<double>(content.Width) * content.Height;
    bool hasText = std::any_of(content.Texts.begin(), content.Texts.end(), [](const TTextPiece& piece) {
        return piece.Text.find_first_not_of(' ') != std::string::npos;
    });
    if (hasText && pageArea > 0)
        std::erase_if(shown, [&](const TShownPicture& picture) {
            fz_rect box = fz_intersect_rect(picture.Box, bounds);
            return (box.x1 - box.x0) * static_cast<double>(box.y1 - box.y0) >= ScanShare * pageArea;
        });

    // A page without any text is read with OCR when asked for. Where it finds text, the scan
    // that showed it is that text now; the parts of the scan that are pictures are drawn
    // as pictures of their own.
    std::vector<fz_rect> drawn;
    double scanPixelsPerPoint = ViewDpi / 72;
    if (!hasText && recognizer) {
        try {
            TRecognisedPage recognised = RecognisePage(context, page.get(), bounds, *recognizer, where);
            content.Recognised = true;
            if (!recognised.Lines.empty()) {
                content.Texts = std::move(recognised.Lines);
                std::erase_if(shown, [&](const TShownPicture& picture) {
                    fz_rect box = fz_intersect_rect(picture.Box, bounds);
                    if ((box.x1 - box.x0) * static_cast<double>(box.y1 - box.y0) < ScanShare * pageArea)
                        return false;
                    double w = picture.Box.x1 - picture.Box.x0, h = picture.Box.y1 - picture.Box.y0;
                    scanPixelsPerPoint = std::max({scanPixelsPerPoint, picture.Image->w / std::max(w, 1e-3),
                                                   picture.Image->h / std::max(h, 1e-3)});
                    return true;
                });
                for (const TPageArea& area : recognised.Pictures) {
                    fz_rect box{static_cast<float>(area.Left + bounds.x0), static_cast<float>(area.Top + bounds.y0),
                                static_cast<float>(area.Right + bounds.x0),
                                static_cast<float>(area.Bottom + bounds.y0)};
                    box = fz_intersect_rect(box, bounds);
                    if (fz_is_empty_rect(box) || box.x1 - box.x0 < MinOcrPictureSide ||
                        box.y1 - box.y0 < MinOcrPictureSide)
                        continue;
                    // A picture of its own on the page is written as it is, not drawn again.
                    bool own = std::any_of(shown.begin(), shown.end(), [&](const TShownPicture& picture) {
                        return !fz_is_empty_rect(fz_intersect_rect(picture.Box, box));
                    });
                    if (!own)
                        drawn.push_back(box);
                }
            }
        } catch (const EOcrUnavailable& error) {
            content.OcrProblem = error.what();
        } catch (const EPDFError& error) {
            // Drawing the page failed: it stays as it was, without text.
            std::fprintf(stderr, "pdftohtml: warning: %s; it is left without OCR\n", error.what());
        }
    }

    // Pictures that touch are tiles of one.
    std::vector<size_t> parent(shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        parent[i] = i;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t k = i + 1; k < shown.size(); ++k)
            if (Touch(shown[i].Box, shown[k].Box))
                parent[FindGroup(parent, k)] = FindGroup(parent, i);

    int pictures = 0;
    // Writes the next picture of the page, shown in area, with write(name); a picture that cannot
    // be made is left out with a warning.
    auto addPicture = [&](const fz_rect& area, const std::function<void(std::string&)>& write) {
        std::string name = pictureName(pictures + 1);
        try {
            write(name);
        } catch (const EPictureError& error) {
            std::fprintf(stderr, "pdftohtml: warning: page %d: %s; the picture is left out\n", index + 1,
                         error.what());
            return;
        }
        ++pictures;
        written.push_back(folder / name);
        content.Pictures.push_back(
            {area.x0 - bounds.x0, area.y0 - bounds.y0, area.x1 - bounds.x0, area.y1 - bounds.y0, name});
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        // A group is written once, where its first tile comes.
        if (FindGroup(parent, i) != i)
            continue;
        fz_rect area = shown[i].Box;
        double pixelsPerPoint = 0;
        int members = 0;
        for (size_t k = 0; k < shown.size(); ++k)
            if (FindGroup(parent, k) == i) {
                area = fz_union_rect(area, shown[k].Box);
                double w = shown[k].Box.x1 - shown[k].Box.x0, h = shown[k].Box.y1 - shown[k].Box.y0;
                pixelsPerPoint = std::max({pixelsPerPoint, shown[k].Image->w / std::max(w, 1e-3),
                                           shown[k].Image->h / std::max(h, 1e-3)});
                ++members;
            }
        // Tiles are drawn, and placed, as far as the page shows them.
        if (members > 1)
            area = fz_intersect_rect(area, bounds);
        addPicture(area, [&](std::string& name) {
            if (members == 1)
                WritePicture(context, shown[i].Image, shown[i].Box, folder, name);
            else
                WriteTiles(context, page.get(), area, std::max(pixelsPerPoint, ViewDpi / 72), folder, name);
        });
    }
    for (const fz_rect& area : drawn)
        addPicture(area, [&](std::string& name) {
            WriteTiles(context, page.get(), area, scanPixelsPerPoint, folder, name);
        });
    return content;
}

} // namespace pdftohtml
