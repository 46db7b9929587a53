#pragma once
// The converter program: every image named in a list file becomes a JPEG file of quality 100
// beside it, and each converted image's line is printed. Output lines end with CR LF.
//
// Exit code 0 when the program ran to its end (also with no argument or a missing list file),
// 1 when it stopped on a file error: an image that cannot be opened or read, or a JPEG file that
// cannot be created or written. Images converted before that stay; later lines are not done.
//
// Lines that cannot give a JPEG of their own are skipped with a line saying why (an empty line,
// an extension no reader serves, a header the reader rejects, an image libjpeg cannot encode);
// the image of an earlier line is never written under their name.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The JPEG file of an image: its folder part, its file name up to and including the dot of the
// extension, then "jpg" ("." and "jpg" when the name has no extension). C:\a.b\image gives
// C:\a.b\image.jpg.
std::string JPEGFileName(std::string_view imageFileName);

// The list file's lines, split at CR LF, LF or a lone CR, each exactly as it stands. The text
// ends at a NUL byte: no path holds one.
std::vector<std::string> SplitListLines(std::string_view text);

// Runs the program on its arguments (without the program's own name), printing to out.
int RunConverter(const std::vector<std::string>& args, std::FILE* out);
