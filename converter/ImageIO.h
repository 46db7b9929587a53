#pragma once
// The converter's image reader and writer: one object reads image after image by the file's
// extension and writes the image it holds as a JPEG file. Its write settings start at their
// defaults; the converter changes only the quality.
#include <memory>
#include <string>
#include <string_view>

#include "converter/Image.h"
#include "converter/JPEGWriter.h"

// Where the file name begins: after the last "\", "/" or drive colon (0 when there is none).
// Both separators count on every platform, so a Windows list reads the same everywhere.
std::size_t FileNameStart(std::string_view fileName);
// The extension with its dot, looked for in the file name only ("" when it has none).
std::string_view ExtractFileExt(std::string_view fileName);

class TNetpbmReader;

// Writes the raster of reader, whose header has been read, to out as a JPEG image, reading one
// row at a time. Raises what WriteJPEGStream raises and EReadError for the input.
void WriteJPEGRows(TNetpbmReader& reader, std::FILE* out, const std::string& fileName,
                   const TImageParams& params, const TJPEGSettings& settings);

class TImageIO {
public:
    TImageIO();

    // True when a reader serves this file name's extension (".ppm", ".pgm", ".pbm", ".pxm" in
    // any case).
    static bool CanRead(std::string_view fileName);

    // Reads the file by its extension. False, with the image unchanged, when no reader serves
    // the extension or the reader rejects the content. Raises EFOpenError when the file cannot
    // be opened and EReadError when it cannot be read.
    bool Read(const std::string& fileName);
    // Writes the image as a JPEG file, whatever fileName's extension, replacing an existing file
    // only when the new one is complete. An empty image gives an empty file. Raises
    // EFCreateError / EWriteError for the file and EJPEGError for an error of libjpeg.
    void WriteJPEG(const std::string& fileName) const;

    // Reads fileName and writes it as the JPEG file jpegFileName as Read and WriteJPEG would,
    // but row by row, so that the image is never held whole; the image held is not changed.
    // False, creating no file, when Read would return false. Raises what Read and WriteJPEG
    // raise; a file error while the raster is read leaves no JPEG file behind.
    bool ConvertToJPEG(const std::string& fileName, const std::string& jpegFileName) const;

    const TImage& Image() const { return *FImage; }
    const TImageParams& Params() const { return FParams; }
    TJPEGSettings& Settings() { return FSettings; }

private:
    std::unique_ptr<TImage> FImage;
    TImageParams FParams;
    TJPEGSettings FSettings;
};
