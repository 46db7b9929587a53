#pragma once
// The Netpbm reader: bitmaps, graymaps and pixmaps in their ASCII and raw forms, P1 to P6.
//
// The header is read as tokens of ASCII letters and digits, byte by byte; other bytes are
// skipped, "#" starts a comment up to the next CR or LF, and the byte that ends a token is
// consumed with it. The raster starts directly after the byte that ended the last header token.
#include "converter/FileStream.h"
#include "converter/Image.h"

// Reads one image from in. Returns false, leaving image as it was, when the header is rejected:
// an unknown magic, a width or height below 1, or a raw pixmap's maximum value above 65535.
// Pixels that the raster does not hold come out white. Raises EReadError when the file cannot
// be read.
bool ReadNetpbm(TByteStream& in, TImage& image, TImageParams& params);
