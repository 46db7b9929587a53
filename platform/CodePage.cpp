#include "platform/CodePage.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// ICU's replacement character. Here it marks a byte that has no character, and such a value never
// enters FromUnicode.
constexpr char32_t Replacement = 0xFFFD;

// One page as two tables: ToUnicode is indexed by byte, and FromUnicode maps a character back to
// its byte. Only LoadPage fills them.
struct TSingleBytePage {
    int Number = 0;
    std::array<char32_t, 256> ToUnicode{};
    std::unordered_map<char32_t, unsigned char> FromUnicode;
};

// Converts every byte from 0x80 to 0xFF through ICU, one byte at a time; bytes below 0x80 are
// ASCII in every page. If the converter cannot be opened, the high bytes get no characters, apart
// from the 0x80 to 0x9F rule below.
TSingleBytePage LoadPage(int number) {
    TSingleBytePage page;
    page.Number = number;
    UErrorCode error = U_ZERO_ERROR;
    const std::string name = "windows-" + std::to_string(number);
    UConverter* converter = ucnv_open(name.c_str(), &error);
    for (int b = 0; b < 256; ++b) {
        char32_t c = Replacement;
        if (b < 0x80) {
            c = static_cast<char32_t>(b);
        } else if (converter && U_SUCCESS(error)) {
            const char in = static_cast<char>(b);
            UChar out[4];
            UErrorCode e = U_ZERO_ERROR;
            // Resets the converter before each byte, so that one byte's conversion cannot affect
            // the next.
            ucnv_resetToUnicode(converter);
            int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &e);
            // Only a single UTF-16 unit that is a real character counts. ICU's U+FFFD and 0x1A
            // substitutes mean the page has nothing at that byte.
            if (U_SUCCESS(e) && n == 1 && out[0] != 0xFFFD && out[0] != 0x1A)
                c = out[0];
        }
        // A byte the page leaves undefined stands for the control character of its number.
        if (c == Replacement && b >= 0x80 && b < 0xA0)
            c = static_cast<char32_t>(b);
        page.ToUnicode[static_cast<std::size_t>(b)] = c;
        // emplace keeps the first byte when two bytes give the same character, so encoding picks
        // the lower byte. The control characters of 0x80 to 0x9F are entered too, so those bytes
        // round-trip.
        if (c != Replacement)
            page.FromUnicode.emplace(c, static_cast<unsigned char>(b));
    }
    if (converter)
        ucnv_close(converter);
    return page;
}

// List[0] is always Windows-1252, and List[k + 1] is OtherSingleBytePages[k]. The chooser's bits
// use the same indices.
struct TPages {
    std::array<TSingleBytePage, 1 + std::size(OtherSingleBytePages)> List;
    // Loads every page up front, so a later look-up never touches ICU's converters again.
    TPages() {
        List[0] = LoadPage(CpWindows1252);
        for (std::size_t i = 0; i < std::size(OtherSingleBytePages); ++i)
            List[i + 1] = LoadPage(OtherSingleBytePages[i]);
    }
};

// Built on first use. A function-local static is initialized only once, even when threads race to
// it.
const TPages& Pages() {
    static const TPages pages;
    return pages;
}

// Index in Pages().List, or -1.
int PageIndex(int codePage) {
    if (codePage == CpWindows1252)
        return 0;
    for (std::size_t i = 0; i < std::size(OtherSingleBytePages); ++i)
        if (OtherSingleBytePages[i] == codePage)
            return static_cast<int>(i + 1);
    return -1;
}

// A page this file does not know falls back to the Windows-1252 tables; so does UTF-8. Callers
// that treat UTF-8 separately check for it before they use the page.
const TSingleBytePage& Page(int codePage) {
    const int index = PageIndex(codePage);
    return Pages().List[static_cast<std::size_t>(index < 0 ? 0 : index)];
}

// Walks code points, not UTF-16 units, so a surrogate pair becomes one char32_t.
std::u32string ToU32(const icu::UnicodeString& s) {
    std::u32string out;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        out += static_cast<char32_t>(s.char32At(i));
    return out;
}

// The bytes of every character of text in the page, or empty when one of them has none.
std::string EncodeAll(const TSingleBytePage& page, const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        auto found = page.FromUnicode.find(c);
        if (found == page.FromUnicode.end())
            return {};
        out += static_cast<char>(found->second);
    }
    return out;
}

// The bytes of c as a letter and combining marks, canonically the same text: a Vietnamese
// letter in Windows-1258 is its base letter (which may carry a mark of its own, as "ê" does)
// and a combining tone mark. Empty when the page has no such form.
std::string DecomposedBytes(const TSingleBytePage& page, char32_t c) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(error);
    if (U_FAILURE(error))
        return {};
    // NFD splits c into a base and its marks. A character with no decomposition gives one code
    // point, and this step then has nothing to offer.
    const icu::UnicodeString parts = nfd->normalize(icu::UnicodeString(static_cast<UChar32>(c)), error);
    if (U_FAILURE(error) || parts.countChar32() < 2)
        return {};
    const std::u32string all = ToU32(parts);
    // One mark apart (any of them: marks below and above may stand in either order), the base
    // letter composed with the others; else every mark apart.
    for (std::size_t k = 1; k < all.size(); ++k) {
        std::u32string rest = all;
        rest.erase(k, 1);
        icu::UnicodeString restText;
        for (char32_t r : rest)
            restText.append(static_cast<UChar32>(r));
        // Example: for ệ, NFD gives e, dot below and circumflex. At k = 1 the rest, e and
        // circumflex, recompose to ê. In a page that holds ê and the combining dot below, the
        // result is those two bytes. head must be one byte, that is, one precomposed letter.
        const std::string head = EncodeAll(page, ToU32(nfc->normalize(restText, error)));
        const std::string mark = EncodeAll(page, std::u32string(1, all[k]));
        if (U_SUCCESS(error) && head.size() == 1 && !mark.empty())
            return head + mark;
    }
    // Fallback: the base and every mark each need a byte of their own; otherwise the result is
    // empty.
    return EncodeAll(page, all);
}

// Stand-ins: compatibility forms taken apart (ﬁ, superscripts), ICU's Latin-ASCII (dashes,
// quotes, arrows, letters without their marks), a few signs it leaves alone, and whatever
// marks remain dropped.
class TBestFit {
public:
    TBestFit() {
        UErrorCode error = U_ZERO_ERROR;
        UParseError parse{};
        // NFKD takes compatibility forms apart before Latin-ASCII runs. The explicit rules give
        // ASCII spellings to signs that Latin-ASCII leaves alone; finally nonspacing marks are
        // removed and NFC recomposes the rest.
        const icu::UnicodeString rules = icu::UnicodeString::fromUTF8(
            ":: NFKD; :: Latin-ASCII;"
            "\\u2264 > '<='; \\u2265 > '>='; \\u2260 > '!='; \\u21D2 > '=>'; \\u21D0 > '<=';"
            "\\u21D4 > '<=>'; \\u2194 > '<->'; \\u2248 > '~'; \\u221E > 'inf'; \\u2026 > '...';"
            "\\u2212 > '-'; \\u2010 > '-'; \\u2011 > '-';"
            ":: [:Mn:] Remove; :: NFC;");
        FTransliterator.reset(icu::Transliterator::createFromRules("orvane-best-fit", rules, UTRANS_FORWARD,
                                                                   parse, error));
        if (U_FAILURE(error))
            FTransliterator.reset();
    }

    std::u32string StandIn(char32_t c) {
        if (!FTransliterator)
            return {};
        icu::UnicodeString s(static_cast<UChar32>(c));
        std::lock_guard<std::mutex> lock(FMutex); // a transliterator is not for two threads at once
        FTransliterator->transliterate(s);
        return ToU32(s);
    }

private:
    std::mutex FMutex;
    std::unique_ptr<icu::Transliterator> FTransliterator;
};

// One transliterator for the whole program, shared by every thread that encodes; that sharing is
// why StandIn takes the mutex.
TBestFit& BestFit() {
    static TBestFit bestFit;
    return bestFit;
}

// The page's bytes for c: its own byte, its canonical decomposition, else its stand-in.
std::string Encode(const TSingleBytePage& page, char32_t c) {
    auto found = page.FromUnicode.find(c);
    if (found != page.FromUnicode.end())
        return std::string(1, static_cast<char>(found->second));
    std::string bytes = DecomposedBytes(page, c);
    if (!bytes.empty())
        return bytes;
    std::u32string standIn = BestFit().StandIn(c);
    if (standIn.size() == 1 && standIn[0] == c)
        return {};
    return EncodeAll(page, standIn);
}

bool Holds(const TSingleBytePage& page, char32_t c) {
    if (c < 0x80 || page.FromUnicode.count(c))
        return true;
    return !DecomposedBytes(page, c).empty();
}

// ASCII is copied without a table look-up. Anything else goes through Encode's three steps, and a
// miss writes one '?' and counts it when unfit is given.
void AppendEncoded(std::string& out, const TSingleBytePage& page, char32_t c, std::size_t* unfit) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    const std::string bytes = Encode(page, c);
    if (bytes.empty()) {
        out += '?';
        if (unfit)
            ++*unfit;
    } else {
        out += bytes;
    }
}

// Code points of UTF-16; a lone surrogate is U+FFFD.
template <class TFn> void ForEachUtf16(std::u16string_view text, TFn fn) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate with
        // no low one after it, or a low one on its own, gives U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = Replacement;
        }
        fn(c);
    }
}

// The reverse: 0x1F600 - 0x10000 = 0xF600, which gives 0xD800 + 0x3D and 0xDC00 + 0x200. Expects c
// to be at most 0x10FFFF.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

// True for UTF-8 and for every page that PageIndex knows.
bool IsSupportedCodePage(int codePage) {
    return codePage == CpUtf8 || PageIndex(codePage) >= 0;
}

// Spells any other number as a Windows page, whether or not it is supported.
std::string CodePageName(int codePage) {
    return codePage == CpUtf8 ? std::string("UTF-8") : "Windows-" + std::to_string(codePage);
}

// Reads text[i], so i must be below text.size().
bool DecodeUtf8(std::string_view text, std::size_t& i, char32_t& c) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        c = b;
        ++i;
        return true;
    }
    std::size_t length;
    char32_t value, min;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only
    // values past U+10FFFF. They are refused before any continuation byte is read.
    if (b >= 0xC2 && b <= 0xDF)
        length = 2, value = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3, value = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4, value = b & 0x07, min = 0x10000;
    else
        return false;
    if (i + length > text.size())
        return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        // Example: C3 A9 starts with value 0x03 and adds 0x29, giving (0x03 << 6) | 0x29 = 0xE9,
        // which is é.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not characters.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    c = value;
    i += length;
    return true;
}

// Expects c to be at most 0x10FFFF; the branches write one to four bytes by range.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsWellFormedUtf8(std::string_view text) {
    // Every line of a UTF-8 dump comes through here: ASCII and the two-byte letters of the
    // alphabets (Latin, Greek, Cyrillic, Hebrew, Arabic) are checked inline, the rest decoded.
    const std::size_t size = text.size();
    std::size_t i = 0;
    char32_t c;
    while (i < size) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // A lead byte from 0xC2 to 0xDF can never be overlong, so one continuation byte is all
            // there is to check.
            if (i + 1 >= size || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)
                return false;
            i += 2;
        } else if (!DecodeUtf8(text, i, c)) {
            return false;
        }
    }
    return true;
}

std::size_t CharacterCount(std::string_view text, int codePage) {
    if (codePage != CpUtf8)
        return text.size();
    // Every byte but a continuation byte starts a character (a malformed byte counts as one).
    std::size_t n = 0;
    // Example: "é" as C3 A9 counts 1, since A9 is a continuation byte.
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::size_t NextCharacter(std::string_view text, std::size_t at, int codePage) {
    if (codePage != CpUtf8 || at >= text.size())
        return at + 1;
    std::size_t i = at;
    char32_t c;
    // A malformed byte steps one byte on, so a caller walking the text always moves forward.
    return DecodeUtf8(text, i, c) ? i : at + 1;
}

bool CodePageHolds(int codePage, char32_t c) {
    return codePage == CpUtf8 || (PageIndex(codePage) >= 0 && Holds(Page(codePage), c));
}

std::string ToUtf8(std::string_view text, int codePage) {
    if (codePage == CpUtf8)
        return std::string(text);
    const TSingleBytePage& page = Page(codePage);
    std::string out;
    // Leaves room for a quarter of the bytes to grow into two- or three-byte UTF-8 sequences.
    out.reserve(text.size() + text.size() / 4);
    for (char b : text) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x80)
            out += b;
        else
            AppendUtf8(out, page.ToUnicode[u]);
    }
    return out;
}

std::string FromUtf8(std::string_view text, int codePage, std::size_t* unfit) {
    const bool utf8 = codePage == CpUtf8;
    // For UTF-8 this is the Windows-1252 page, and it goes unused.
    const TSingleBytePage& page = Page(codePage);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t start = i;
        char32_t c;
        if (!DecodeUtf8(text, i, c)) {
            out += '?';
            ++i;
        } else if (utf8) {
            // UTF-8 to UTF-8 copies the checked bytes unchanged, and *unfit stays untouched.
            out.append(text, start, i - start);
        } else {
            AppendEncoded(out, page, c, unfit);
        }
    }
    return out;
}

std::u16string ToUtf16(std::string_view text, int codePage) {
    std::u16string out;
    out.reserve(text.size());
    if (codePage == CpUtf8) {
        std::size_t i = 0;
        char32_t c;
        while (i < text.size()) {
            if (DecodeUtf8(text, i, c)) {
                AppendUtf16(out, c);
            } else {
                // One U+FFFD per malformed byte, matching the one '?' per byte that FromUtf8
                // writes.
                out += static_cast<char16_t>(Replacement);
                ++i;
            }
        }
        return out;
    }
    const TSingleBytePage& page = Page(codePage);
    for (char b : text)
        AppendUtf16(out, page.ToUnicode[static_cast<unsigned char>(b)]);
    return out;
}

std::string FromUtf16(std::u16string_view text, int codePage, std::size_t* unfit) {
    std::string out;
    out.reserve(text.size());
    if (codePage == CpUtf8) {
        // A lone surrogate arrives here as U+FFFD and is written as that character's three UTF-8
        // bytes.
        ForEachUtf16(text, [&](char32_t c) { AppendUtf8(out, c); });
        return out;
    }
    const TSingleBytePage& page = Page(codePage);
    ForEachUtf16(text, [&](char32_t c) { AppendEncoded(out, page, c, unfit); });
    return out;
}

char32_t CodePageToCodePoint(int codePage, unsigned char b) {
    // An unknown page reads the Windows-1252 table.
    return Page(codePage).ToUnicode[b];
}

int CodePointToCodePageByte(int codePage, char32_t c) {
    if (c < 0x80)
        return static_cast<int>(c);
    const auto& from = Page(codePage).FromUnicode;
    auto found = from.find(c);
    return found == from.end() ? -1 : found->second;
}

std::string EncodeCharacter(char32_t c, int codePage) {
    if (codePage == CpUtf8) {
        std::string out;
        AppendUtf8(out, c);
        return out;
    }
    return c < 0x80 ? std::string(1, static_cast<char>(c)) : Encode(Page(codePage), c);
}

char32_t Win1252ToCodePoint(unsigned char c) {
    return Pages().List[0].ToUnicode[c];
}

char CodePointToWin1252(char32_t c) {
    const int b = CodePointToCodePageByte(CpWindows1252, c);
    return b < 0 ? '?' : static_cast<char>(b);
}

std::string Win1252ToUtf8(std::string_view text) {
    return ToUtf8(text, CpWindows1252);
}

std::string Utf8ToWin1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    char32_t c;
    while (i < text.size()) {
        if (DecodeUtf8(text, i, c)) {
            out += CodePointToWin1252(c);
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::u16string Win1252ToUtf16(std::string_view text) {
    return ToUtf16(text, CpWindows1252);
}

std::string Utf16ToWin1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachUtf16(text, [&](char32_t c) { out += CodePointToWin1252(c); });
    return out;
}

// Every candidate starts set: 1 + 9 pages give (1 << 10) - 1 = 0x3FF.
TCodePageChooser::TCodePageChooser() : FHolding((1u << (1 + std::size(OtherSingleBytePages))) - 1) {}

void TCodePageChooser::Add(char32_t c) {
    // ASCII is in every page. Once no page is left, nothing can bring one back.
    if (c < 0x80 || FHolding == 0)
        return;
    const TPages& pages = Pages();
    for (std::size_t k = 0; k < pages.List.size(); ++k)
        if ((FHolding & (1u << k)) && !Holds(pages.List[k], c))
            FHolding &= ~(1u << k);
}

bool TCodePageChooser::AddUtf8(std::string_view text) {
    // Saved so that a malformed text leaves the chooser as it was, even though its earlier
    // characters already cleared bits.
    const unsigned before = FHolding;
    std::size_t i = 0;
    char32_t c;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
        } else if (DecodeUtf8(text, i, c)) {
            Add(c);
        } else {
            FHolding = before;
            return false;
        }
    }
    return true;
}

void TCodePageChooser::AddWindows1252(std::string_view text) {
    // The pages that hold each byte's character, worked out once: a long text in Windows-1252
    // is looked at byte by byte.
    static const std::array<unsigned, 256> holding = [] {
        // Bit k of a byte's mask is set when page k holds the character that the byte stands for
        // in Windows-1252.
        std::array<unsigned, 256> masks{};
        const TPages& pages = Pages();
        for (int b = 0; b < 256; ++b)
            for (std::size_t k = 0; k < pages.List.size(); ++k)
                if (Holds(pages.List[k], pages.List[0].ToUnicode[static_cast<std::size_t>(b)]))
                    masks[static_cast<std::size_t>(b)] |= 1u << k;
        return masks;
    }();
    for (char c : text) {
        if (FHolding == 1u)
            return; // Windows-1252 alone is left, and it holds all of these
        FHolding &= holding[static_cast<unsigned char>(c)];
    }
}

// The lowest set bit wins, so Windows-1252 comes first and the other pages follow in array order.
// With no bit left, the result is UTF-8.
int TCodePageChooser::Choose() const {
    const TPages& pages = Pages();
    for (std::size_t k = 0; k < pages.List.size(); ++k)
        if (FHolding & (1u << k))
            return pages.List[k].Number;
    return CpUtf8;
}
