#pragma once
// The Netpbm reader: bitmaps, graymaps and pixmaps in their ASCII and raw forms, P1 to P6.
//
// The header is read as tokens of ASCII letters and digits, byte by byte; other bytes are
// skipped, "#" starts a comment up to the next CR or LF, and the byte that ends a token is
// consumed with it. The raster starts directly after the byte that ended the last header token.
#include "converter/FileStream.h"
#include "converter/Image.h"

// Where a file leaves the result open, this reader:
// - fills the pixels that a short raster leaves unread with white, allocating no more than the
//   file can supply (a header may promise any size);
// - makes samples above the maximum value 255, and takes the samples of the scaling forms (P2,
//   P3, P5) as they are when the maximum value is 0, missing or not a number;
// - reads a raw graymap (P5) with a maximum value from 256 to 65535 as two big-endian bytes per
//   sample, scaled like the other graymaps;
// - treats "#" in the raster of P2 and P3 as a comment, as in the header, and skips it in P1.
//
// Reads one image from in. Returns false, leaving image as it was, when the header is rejected:
// an unknown magic, a width or height below 1, or a raw map's (P5, P6) maximum value above
// 65535. Raises EReadError when the file cannot be read.
bool ReadNetpbm(TByteStream& in, TImage& image, TImageParams& params);
