/*
 * Builds and reads the rich-text document model. TPicture::LoadJpeg reads a file whole and checks
 * it with libjpeg's header reader. TRichDocument appends text, pictures and tables through Target,
 * either to its last paragraph or to a new one. PlainText flattens the paragraphs and recurses
 * into the documents held in table cells. TTable keeps its cells row by row in one vector of rows
 * times columns.
 */
#include "platform/RichDocument.h"

#include "platform/FileAccess.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <jpeglib.h>

namespace {

// Manager must stay the first member: libjpeg passes back only the jpeg_error_mgr pointer, and
// JpegErrorExit casts it to the whole struct to reach Jump and Message.
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error exit, which would end the process. It formats the message into
// the struct and jumps back to the setjmp in ReadJpegSize, so it never returns.
extern "C" void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

// Warnings and trace messages are dropped, so only fatal errors reach the caller.
extern "C" void JpegSilent(j_common_ptr, int) {}

// Only the header is read: enough to know the picture is a JPEG and its size. Kept free of
// objects with destructors, since libjpeg leaves through longjmp.
bool ReadJpegSize(const unsigned char* data, std::size_t size, int& width, int& height, char* message) {
    jpeg_decompress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegSilent;
    error.Message[0] = 0;
    // setjmp returns nonzero only when JpegErrorExit jumps here; the message is copied out and the
    // decompressor freed before failure is reported.
    if (setjmp(error.Jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.Message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // With TRUE an image is required, so a truncated buffer, a non-JPEG file or a tables-only
    // stream all end in error_exit.
    jpeg_read_header(&info, TRUE);
    width = static_cast<int>(info.image_width);
    height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

TPicture TPicture::LoadJpeg(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = ReadRegularFile(file);
    } catch (const EFileError& e) {
        throw EInvalidPicture(std::string("Cannot read picture: ") + e.what());
    }
    // An empty file is refused before libjpeg sees it, with the same message as a file that is not
    // a JPEG.
    if (bytes.empty())
        throw EInvalidPicture("Not a JPEG picture: " + file.string());
    TPicture picture;
    char message[JMSG_LENGTH_MAX];
    if (!ReadJpegSize(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), picture.Width,
                      picture.Height, message))
        throw EInvalidPicture("Not a JPEG picture: " + file.string() + " (" + message + ")");
    picture.File = file;
    // The bytes move into shared immutable storage, so copies of the picture share one buffer
    // rather than each holding the file.
    picture.Data = std::make_shared<const std::string>(std::move(bytes));
    return picture;
}

TRichDocument::TRichDocument() = default;
TRichDocument::~TRichDocument() = default;
TRichDocument::TRichDocument(TRichDocument&&) noexcept = default;
TRichDocument& TRichDocument::operator=(TRichDocument&&) noexcept = default;

// The first item of an empty document opens a paragraph even when newParagraph is false;
// continuing an existing paragraph keeps its style and ignores paraStyle.
TParagraph& TRichDocument::Target(bool newParagraph, int paraStyle) {
    if (newParagraph || FParagraphs.empty())
        FParagraphs.push_back(TParagraph{paraStyle, {}});
    return FParagraphs.back();
}

void TRichDocument::AddText(std::string text, int textStyle, bool newParagraph, int paraStyle) {
    Target(newParagraph, paraStyle).Items.emplace_back(TTextItem{std::move(text), textStyle});
}

void TRichDocument::AddPicture(TPicture picture, bool newParagraph, int paraStyle) {
    Target(newParagraph, paraStyle).Items.emplace_back(std::move(picture));
}

// The reference is taken before the unique_ptr moves into the variant; the table object itself
// never moves, so the reference stays valid while the document holds it.
TTable& TRichDocument::AddTable(std::unique_ptr<TTable> table, int paraStyle) {
    TTable& added = *table;
    Target(true, paraStyle).Items.emplace_back(std::move(table));
    return added;
}

std::string TRichDocument::PlainText() const {
    std::string text;
    for (const TParagraph& paragraph : FParagraphs) {
        for (const TItem& item : paragraph.Items) {
            if (const auto* t = std::get_if<TTextItem>(&item)) {
                text += t->Text;
            } else if (const auto* table = std::get_if<std::unique_ptr<TTable>>(&item)) {
                for (int r = 0; r < (*table)->RowCount(); ++r) {
                    for (int c = 0; c < (*table)->ColCount(); ++c) {
                        std::string cell = (*table)->Cell(r, c).Document.PlainText();
                        // Trailing CR LF pairs from the cell's paragraphs are cut so the cell
                        // stays on its row's line: cell paragraphs "a" and "b" give "a\r\nb\r\n",
                        // which becomes "a\r\nb".
                        while (cell.size() >= 2 && cell.compare(cell.size() - 2, 2, "\r\n") == 0)
                            cell.resize(cell.size() - 2);
                        if (c > 0)
                            text += '\t';
                        text += cell;
                    }
                    // Rows are joined by CR LF, but the last row gets none, because the
                    // paragraph's own CR LF below ends it.
                    if (r + 1 < (*table)->RowCount())
                        text += "\r\n";
                }
            }
        }
        // Every paragraph ends with CR LF, including an empty one or one holding only a picture.
        text += "\r\n";
    }
    return text;
}

// Negative sizes become 0, giving an empty table on which every Cell call throws.
TTable::TTable(int rows, int cols)
    : FRows(rows < 0 ? 0 : rows), FCols(cols < 0 ? 0 : cols),
      FCells(static_cast<std::size_t>(FRows) * static_cast<std::size_t>(FCols)) {}

TTableCell& TTable::Cell(int row, int col) {
    if (row < 0 || row >= FRows || col < 0 || col >= FCols)
        throw std::out_of_range("table cell out of range");
    // Row-major index: in a 3-column table, cell (1,2) is element 1*3+2 = 5.
    return FCells[static_cast<std::size_t>(row) * FCols + col];
}

const TTableCell& TTable::Cell(int row, int col) const {
    // The const overload reuses the checked non-const one; the const_cast writes nothing.
    return const_cast<TTable*>(this)->Cell(row, col);
}
