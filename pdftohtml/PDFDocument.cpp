#include "PDFDocument.h"

#include "JpegWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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
    // Lines that do not run left to right are placed by their box alone.
    piece.Baseline =
        IsHorizontal(line) && line.first_char ? line.first_char->origin.y - page.y0 : piece.Bottom;
    for (const fz_stext_char* c = line.first_char; c; c = c->next) {
        piece.Size = std::max(piece.Size, static_cast<double>(c->size));
        piece.Text += UnicodeToWindows1252(c->c);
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

void WriteBytes(const std::filesystem::path& fileName, const unsigned char* data, size_t size) {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file)
        throw EPDFError("cannot create " + fileName.string());
    bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        std::error_code ignored;
        std::filesystem::remove(fileName, ignored);
        throw EPDFError("cannot write " + fileName.string());
    }
}

// Decodes the picture and writes it as a gray or RGB JPEG file, transparent parts on white.
void WriteDecoded(fz_context* context, fz_image* image, const std::filesystem::path& fileName) {
    TPixmapPtr pixmap(GuardedPicture(context, "cannot decode a picture",
                                     [&] {
                                         return fz_get_pixmap_from_image(context, image, nullptr, nullptr,
                                                                         nullptr, nullptr);
                                     }),
                      TPixmapDrop{context});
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
    if (!CanWriteJpeg(width, height))
        throw EPictureError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels does not fit in a JPEG file");
    int n = fz_pixmap_components(context, pixmap.get());
    int alpha = fz_pixmap_alpha(context, pixmap.get());
    int colorants = n - alpha;
    ptrdiff_t stride = fz_pixmap_stride(context, pixmap.get());
    const unsigned char* samples = fz_pixmap_samples(context, pixmap.get());
    if (!alpha && !image->mask && (colorants == 1 || colorants == 3)) {
        WriteJpeg(fileName, width, height, colorants, samples, stride);
        return;
    }

    // A soft mask of the picture's own size says how much of each pixel shows; where it shows
    // little, the white of the page comes through.
    TPixmapPtr mask(nullptr, TPixmapDrop{context});
    if (image->mask && !alpha) {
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
    int components = colorants == 3 ? 3 : 1;
    std::vector<unsigned char> out(static_cast<size_t>(width) * height * components);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = samples + y * stride;
        unsigned char* target = out.data() + static_cast<size_t>(y) * width * components;
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel = row + x * n;
            for (int k = 0; k < components; ++k) {
                int value;
                if (colorants == 0)
                    value = 255 - pixel[0];
                else if (alpha) // premultiplied: white adds what alpha leaves
                    value = std::min(255, pixel[k] + 255 - pixel[n - 1]);
                else if (maskSamples) {
                    int shown = maskSamples[y * maskStride + x];
                    value = (pixel[k] * shown + 255 * (255 - shown) + 127) / 255;
                } else
                    value = pixel[k];
                target[x * components + k] = static_cast<unsigned char>(value);
            }
        }
    }
    WriteJpeg(fileName, width, height, components, out.data(), static_cast<ptrdiff_t>(width) * components);
}

void WritePicture(fz_context* context, fz_image* image, const std::filesystem::path& fileName) {
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(context, image);
    if (IsPlainJpeg(context, *image, compressed)) {
        unsigned char* data = nullptr;
        size_t size = fz_buffer_storage(context, compressed->buffer, &data);
        WriteBytes(fileName, data, size);
        return;
    }
    try {
        WriteDecoded(context, image, fileName);
    } catch (const EJpegError& error) {
        throw EPDFError(error.what());
    }
}

} // namespace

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
                                    std::vector<std::filesystem::path>& written) {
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
    int pictures = 0;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        if (block->type == FZ_STEXT_BLOCK_TEXT) {
            for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
                content.Texts.push_back(ReadLine(*line, bounds));
            continue;
        }
        if (block->type != FZ_STEXT_BLOCK_IMAGE || !block->u.i.image)
            continue;
        // A picture of no area, or one drawn off the page, is not shown.
        fz_rect shown = fz_intersect_rect(block->bbox, bounds);
        if (fz_is_empty_rect(shown) || shown.x1 - shown.x0 < 0.5f || shown.y1 - shown.y0 < 0.5f)
            continue;
        std::string name = pictureName(pictures + 1);
        std::filesystem::path fileName = folder / name;
        try {
            WritePicture(context, block->u.i.image, fileName);
        } catch (const EPictureError& error) {
            std::fprintf(stderr, "pdftohtml: warning: page %d: %s; the picture is left out\n", index + 1,
                         error.what());
            continue;
        }
        ++pictures;
        written.push_back(fileName);
        content.Pictures.push_back({block->bbox.x0 - bounds.x0, block->bbox.y0 - bounds.y0,
                                    block->bbox.x1 - bounds.x0, block->bbox.y1 - bounds.y0, name});
    }
    return content;
}

} // namespace pdftohtml
