/*
 * Converts the images named in a list file to JPEG, one image per line. RunConverter checks the
 * list file and reads it whole, SplitListLines breaks it into lines, and ConvertList converts each
 * named image through one TImageIO into a file with the same name and a .jpg extension. Every line
 * of the list gets exactly one output line, terminated by CRLF and flushed at once: the name on
 * success, or a "Skipped line N" reason. A stream error, a lack of memory or any other exception
 * ends the run with a single line and exit code 1.
 */
#include "converter/Converter.h"

#include <cerrno>
#include <filesystem>
#include <new>

#include "converter/FileStream.h"
#include "converter/ImageIO.h"

namespace {

void PrintLine(std::FILE* out, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out);
    // Flushed after every line, so a program reading the pipe sees each result as it comes.
    std::fputs("\r\n", out);
    std::fflush(out);
}

bool FileExists(const std::string& fileName) {
    std::error_code error;
    auto status = std::filesystem::status(std::filesystem::path(fileName), error);
    // A directory, or a path whose status cannot be read, counts as not found.
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Read as the images are: a FIFO or a device in its place is refused, not read without end.
std::string LoadListFile(const std::string& fileName) {
    TByteStream in{std::filesystem::path(fileName)};
    // Sized from Remaining, then shrunk to the count that Read actually returned.
    std::string text(static_cast<std::size_t>(in.Remaining()), '\0');
    text.resize(in.Read(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    return text;
}

std::string Skipped(std::size_t lineNumber, const std::string& reason) {
    return "Skipped line " + std::to_string(lineNumber) + ": " + reason;
}

void ConvertList(const std::vector<std::string>& lines, std::FILE* out) {
    TImageIO imageIO;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Line numbers count from 1 and include empty lines, so they match the list file.
        if (line.empty()) {
            PrintLine(out, Skipped(i + 1, "it is empty."));
            continue;
        }
        if (!TImageIO::CanRead(line)) {
            PrintLine(out, Skipped(i + 1, "\"" + line + "\" is not of an image type this program reads."));
            continue;
        }
        imageIO.Settings().Quality = 100;
        try {
            // Row by row: a large image held whole needs fresh memory, which costs more to set
            // up than the reading and copying of the image itself.
            if (!imageIO.ConvertToJPEG(line, JPEGFileName(line))) {
                PrintLine(out, Skipped(i + 1, "\"" + line + "\" does not have a valid Netpbm header."));
                continue;
            }
        } catch (const EJPEGError& e) {
            // The image, not the file, is at fault: the other images can still be converted.
            PrintLine(out, Skipped(i + 1, "\"" + line + "\" cannot be written as JPEG: " + e.what()));
            continue;
        }
        // Echoing the name reports success.
        PrintLine(out, line);
    }
}

} // namespace

std::string JPEGFileName(std::string_view imageFileName) {
    std::string_view ext = ExtractFileExt(imageFileName);
    // Strips whatever ExtractFileExt returns from the end and appends ".jpg": with ".ppm"
    // returned, "scans/a.ppm" becomes "scans/a.jpg".
    std::string name(imageFileName.substr(0, imageFileName.size() - ext.size()));
    return name + ".jpg";
}

std::vector<std::string> SplitListLines(std::string_view text) {
    // The text ends at its first NUL.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CRLF counts as one break and a lone CR or LF as one each, so "a\r\n\r\nb" gives "a", ""
        // and "b"; a final break adds no empty line.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

int RunConverter(const std::vector<std::string>& args, std::FILE* out) {
    // Without arguments nothing is done, and the exit code is 0.
    if (args.empty())
        return 0;
    const std::string& listFile = args[0];
    try {
        // A missing list file is reported, but the exit code is still 0.
        if (!FileExists(listFile)) {
            PrintLine(out, "File " + listFile + " was not found.");
            return 0;
        }
        ConvertList(SplitListLines(LoadListFile(listFile)), out);
        return 0;
    } catch (const EStreamError& e) {
        PrintLine(out, std::string(e.Kind()) + ": " + e.what());
    } catch (const std::bad_alloc&) {
        PrintLine(out, "EOutOfMemory: Out of memory");
    } catch (const std::exception& e) {
        PrintLine(out, std::string("Exception: ") + e.what());
    }
    return 1;
}
