#pragma once
// Writes a TRichDocument as RTF that Word, LibreOffice and WordPad open: the style sheet's
// two text styles as Arial and Arial bold, left and centred paragraphs, Windows-1252 text,
// tables of cells, and JPEG pictures embedded as they are (\jpegblip).
#include "platform/RichDocument.h"

#include <filesystem>
#include <string>

// The style sheet shared by the views and the RTF export: text style 0 "Normal text",
// 1 "Bold"; paragraph style 0 "Paragraph Style" (left), 1 "Centered".
struct TRVStyle {
    std::string FontName = "Arial";
    int FontSizePt = 10;
    std::string TextStyleNames[2] = {"Normal text", "Bold"};
    std::string ParaStyleNames[2] = {"Paragraph Style", "Centered"};
};

std::string DocumentToRtf(const TRichDocument& document, const TRVStyle& style = TRVStyle());
// Written through a temporary file beside the target: a failure leaves an existing file as
// it was. Raises EFileError.
void SaveDocumentToRtf(const TRichDocument& document, const std::filesystem::path& file,
                       const TRVStyle& style = TRVStyle());
