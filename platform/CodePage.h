#pragma once
// Windows-1252, the program's text code page, to and from UTF-8 and UTF-16. A character that
// Windows-1252 cannot hold becomes '?'. The five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number, so every byte
// survives a round trip.
#include <string>
#include <string_view>

std::string Win1252ToUtf8(std::string_view text);
std::string Utf8ToWin1252(std::string_view text); // malformed UTF-8 bytes become '?'
std::u16string Win1252ToUtf16(std::string_view text);
std::string Utf16ToWin1252(std::u16string_view text);

char32_t Win1252ToCodePoint(unsigned char c);
// '?' when the code point has no Windows-1252 byte.
char CodePointToWin1252(char32_t c);
