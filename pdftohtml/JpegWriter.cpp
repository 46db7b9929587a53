/*
 * Encodes gray or RGB samples as a JPEG held in memory. EncodeJpeg checks the size and the
 * component count, then Compress drives libjpeg row by row into a buffer that libjpeg allocates.
 * On a libjpeg failure, ErrorExit formats the message into the error manager and long-jumps back
 * into Compress, which then returns false. EncodeJpeg copies the bytes out, frees the buffer
 * either way, and throws EJpegError with that message on failure.
 */
#include "JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace pdftohtml {

namespace {

// Public must stay the first member: ErrorExit casts cinfo->err, which points at Public, back to
// the whole manager.
struct TErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Never returns to libjpeg: the long jump lands at the setjmp in Compress.
void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<TErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->Message);
    std::longjmp(manager->Jump, 1);
}

// Holds no object with a destructor, so that libjpeg's long jump leaves nothing behind;
// returns false with the message in the error manager.
bool Compress(unsigned char** buffer, unsigned long* size, TErrorManager& errors, int width, int height,
              int components, const unsigned char* samples, std::ptrdiff_t stride, int quality) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors.Public);
    errors.Public.error_exit = ErrorExit;
    // setjmp returns 0 on the first pass; nonzero means ErrorExit jumped here after a failure.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Row y starts stride times y bytes after samples: width 100 in RGB with stride 300 puts row 2
    // at byte 600.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples + stride * static_cast<std::ptrdiff_t>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool CanWriteJpeg(int width, int height) {
    return width > 0 && height > 0 && width <= JPEG_MAX_DIMENSION && height <= JPEG_MAX_DIMENSION;
}

std::vector<unsigned char> EncodeJpeg(int width, int height, int components, const unsigned char* samples,
                                      std::ptrdiff_t stride, int quality) {
    // Only 1 or 3 components pass, because Compress maps 1 to gray and treats every other count as
    // RGB.
    if (!CanWriteJpeg(width, height) || (components != 1 && components != 3))
        throw EJpegError("cannot write a " + std::to_string(width) + " x " + std::to_string(height) +
                         " picture as JPEG");
    TErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool encoded = Compress(&buffer, &size, errors, width, height, components, samples, stride, quality);
    std::vector<unsigned char> bytes;
    if (encoded)
        bytes.assign(buffer, buffer + size);
    // Freed before any throw, so the buffer does not leak whether or not encoding succeeded.
    std::free(buffer);
    if (!encoded)
        throw EJpegError(std::string("cannot encode a picture: ") + errors.Message);
    return bytes;
}

} // namespace pdftohtml
