#pragma once
// Code pages: the one place where text changes its encoding.
//
// Text lives in the code page of its exam: Windows-1252 (the classic case, one byte a
// character), another single-byte Windows page when the source needs another script, or UTF-8
// when no single-byte page holds it. Pages are named by their Windows numbers. The tables come
// from ICU; the bytes a page leaves undefined in 0x80 to 0x9F map to the control characters of
// the same number, so every such byte survives a round trip.
//
// A character that a single-byte page lacks gets a best-fit stand-in ("-" for U+2010 and
// U+2212, "->" for an arrow, "a" for "ă"); '?' only when nothing fits, and the callers can count
// those.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int CpWindows1252 = 1252;
inline constexpr int CpUtf8 = 65001;
// The single-byte pages a text may get when Windows-1252 does not hold it, in the order they
// are tried.
inline constexpr int OtherSingleBytePages[] = {874, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258};

// 1252, the pages above and 65001.
bool IsSupportedCodePage(int codePage);
// "Windows-1251", "UTF-8".
std::string CodePageName(int codePage);

// UTF-8, the one decoder of the program: reads one well-formed sequence at text[i] and moves
// i past it; false (i unchanged) for a sequence that is cut short, overlong, a surrogate or past
// U+10FFFF.
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& c);
void AppendUtf8(std::string& out, char32_t c);
bool IsWellFormedUtf8(std::string_view text);

// Characters in a text of that page (bytes, except in UTF-8).
std::size_t CharacterCount(std::string_view text, int codePage);
// The byte position (0-based) just after the character that starts at at; at + 1 in a
// single-byte page.
std::size_t NextCharacter(std::string_view text, std::size_t at, int codePage);

// Whether a single-byte page has a byte for c (UTF-8 holds every character).
bool CodePageHolds(int codePage, char32_t c);

// Text of a page to UTF-8 / UTF-16 and back. From UTF-8, malformed bytes become '?' each;
// characters the page lacks get their stand-in, and those without one become '?' and are
// added to *unfit.
std::string ToUtf8(std::string_view text, int codePage);
std::string FromUtf8(std::string_view text, int codePage, std::size_t* unfit = nullptr);
std::u16string ToUtf16(std::string_view text, int codePage);
std::string FromUtf16(std::u16string_view text, int codePage, std::size_t* unfit = nullptr);
// A byte of a single-byte page as a character, and the byte of a character (-1 when the page
// has none of its own).
char32_t CodePageToCodePoint(int codePage, unsigned char b);
int CodePointToCodePageByte(int codePage, char32_t c);
// One character in a single-byte page: its byte, else its stand-in; empty when nothing fits.
std::string EncodeCharacter(char32_t c, int codePage);

// Windows-1252, the classic page.
std::string Win1252ToUtf8(std::string_view text);
std::string Utf8ToWin1252(std::string_view text);
std::u16string Win1252ToUtf16(std::string_view text);
std::string Utf16ToWin1252(std::u16string_view text);
char32_t Win1252ToCodePoint(unsigned char c);
// '?' when the code point has no Windows-1252 byte (no stand-in: one byte for one character).
char CodePointToWin1252(char32_t c);

// The page for a set of characters: Windows-1252 when it holds all of them, else the first of
// OtherSingleBytePages that does, else UTF-8. Feed it the characters of a text one by one.
class TCodePageChooser {
public:
    TCodePageChooser();
    void Add(char32_t c);
    // Adds every character of a well-formed UTF-8 text; false (nothing added) when it is not.
    bool AddUtf8(std::string_view text);
    // Adds the characters of a Windows-1252 text.
    void AddWindows1252(std::string_view text);
    int Choose() const;
    // No single-byte page is left: the choice is UTF-8, whatever comes.
    bool Decided() const { return FHolding == 0; }

private:
    // One bit per candidate page (1252 first, then OtherSingleBytePages) that still holds
    // everything added so far.
    unsigned FHolding;
};
