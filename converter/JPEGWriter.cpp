#include "converter/JPEGWriter.h"

#include <cerrno>
#include <csetjmp>

#include "converter/FileStream.h"

// jerror.h after jpeglib.h: it needs the library's types.
#include <jerror.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return. It jumps back into
// WriteJPEGStream, which turns the error into an exception once libjpeg's frames are left.
struct TErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    int Code;
    int SystemError;
    char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<TErrorManager*>(cinfo->err);
    manager->SystemError = errno;
    manager->Code = manager->Pub.msg_code;
    (*manager->Pub.format_message)(cinfo, manager->Message);
    std::longjmp(manager->Jump, 1);
}

// Warnings are not shown: standard output belongs to the list of converted files.
void OutputMessage(j_common_ptr) {}

} // namespace

void WriteJPEGStream(std::FILE* out, const std::string& fileName, const TImage& image,
                     const TImageParams& params, const TJPEGSettings& settings) {
    WriteJPEGStream(out, fileName, image.Width, image.Height, params, settings,
                    [&image](int y, std::uint8_t* scratch) { return image.RowRGB(y, scratch); });
}

void WriteJPEGStream(std::FILE* out, const std::string& fileName, int width, int height,
                     const TImageParams& params, const TJPEGSettings& settings, const TRowSource& rows) {
    // Nothing between setjmp and the end of the compression may need a destructor.
    TErrorManager manager{};
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&manager.Pub);
    manager.Pub.error_exit = ErrorExit;
    manager.Pub.output_message = OutputMessage;
    if (setjmp(manager.Jump)) {
        jpeg_destroy_compress(&cinfo);
        if (manager.Code == JERR_FILE_WRITE)
            throw EWriteError(FileErrorMessage("Cannot write file", fileName, manager.SystemError));
        throw EJPEGError(manager.Message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, settings.ColorSpace);
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = static_cast<UINT16>(params.DpiX > 0 ? params.DpiX : 300);
    cinfo.Y_density = static_cast<UINT16>(params.DpiY > 0 ? params.DpiY : 300);
    cinfo.dct_method = settings.DCTMethod;
    cinfo.optimize_coding = settings.OptimizeHuffman ? TRUE : FALSE;
    cinfo.smoothing_factor = settings.Smoothing;
    jpeg_set_quality(&cinfo, settings.Quality, TRUE); // baseline-compatible tables forced
    if (settings.Progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Allocated by libjpeg after it has checked the dimensions, and freed with the object.
    JSAMPARRAY scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                    cinfo.image_width * 3, 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row;
        try { // a file error of the row source: the object is released before it goes on
            row = const_cast<JSAMPROW>(rows(static_cast<int>(cinfo.next_scanline), scratch[0]));
        } catch (...) {
            jpeg_destroy_compress(&cinfo);
            throw;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}
