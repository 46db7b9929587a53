/*
 * Selects the reader by the file name's extension and connects it to the JPEG writer. Read keeps a
 * whole image, while ConvertToJPEG streams rows from the Netpbm reader into WriteJPEGStream.
 * Output always goes through a TReplacingFile, so the target appears only after Commit.
 */
#include "converter/ImageIO.h"

#include <algorithm>
#include <array>

#include "converter/FileStream.h"
#include "converter/NetpbmReader.h"

std::size_t FileNameStart(std::string_view fileName) {
    // For example, "C:\a.b\image" gives 7: the name is "image", and the dot in the folder part is
    // not taken as an extension.
    std::size_t last = fileName.find_last_of("\\/:");
    return last == std::string_view::npos ? 0 : last + 1;
}

std::string_view ExtractFileExt(std::string_view fileName) {
    std::string_view name = fileName.substr(FileNameStart(fileName));
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

void WriteJPEGRows(TNetpbmReader& reader, std::FILE* out, const std::string& fileName,
                   const TImageParams& params, const TJPEGSettings& settings) {
    // A single one-row image is reused; each call refills its Data with the next row.
    TImage row;
    row.Height = 1;
    WriteJPEGStream(out, fileName, reader.Width(), reader.Height(), params, settings,
                    [&reader, &row](int, std::uint8_t* scratch) {
                        reader.ReadRows(row);
                        return row.RowRGB(0, scratch);
                    });
}

TImageIO::TImageIO() : FImage(std::make_unique<TImage>()) {}

bool TImageIO::CanRead(std::string_view fileName) {
    static constexpr std::array<std::string_view, 4> NetpbmExtensions = {".ppm", ".pgm", ".pbm", ".pxm"};
    std::string_view ext = ExtractFileExt(fileName);
    return std::any_of(NetpbmExtensions.begin(), NetpbmExtensions.end(), [ext](std::string_view known) {
        // Only the characters of the file name are lowercased, so ".PPM" matches ".ppm".
        return std::equal(ext.begin(), ext.end(), known.begin(), known.end(),
                          [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
    });
}

bool TImageIO::Read(const std::string& fileName) {
    FParams = TImageParams();
    if (!CanRead(fileName))
        return false;
    // The file is opened only after its extension is accepted.
    TByteStream in{std::filesystem::path(fileName)};
    // Read into a new image, so that a rejected file or a read error keeps the old one.
    auto image = std::make_unique<TImage>();
    if (!ReadNetpbm(in, *image, FParams))
        return false;
    FImage = std::move(image);
    return true;
}

void TImageIO::WriteJPEG(const std::string& fileName) const {
    TReplacingFile file{std::filesystem::path(fileName)};
    // An empty image writes nothing, so the committed file is empty.
    if (!FImage->Empty())
        WriteJPEGStream(file.Stream(), fileName, *FImage, FParams, FSettings);
    file.Commit();
}

bool TImageIO::ConvertToJPEG(const std::string& fileName, const std::string& jpegFileName) const {
    if (!CanRead(fileName))
        return false;
    TByteStream in{std::filesystem::path(fileName)};
    TImageParams params;
    TNetpbmReader reader(in);
    if (!reader.ReadHeader(params))
        return false;
    // The output is created only after the header has been accepted. A read error in the rows ends
    // the function before Commit, and the destructor removes the temporary file.
    TReplacingFile file{std::filesystem::path(jpegFileName)};
    WriteJPEGRows(reader, file.Stream(), jpegFileName, params, FSettings);
    file.Commit();
    return true;
}
