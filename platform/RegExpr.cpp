#include "platform/RegExpr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <pcre2.h>
#include <unicode/uchar.h>

#include "platform/CodePage.h"

namespace {

constexpr std::size_t CacheLimit = 512;

// Character tables in the layout of pcre2_maketables, for Windows-1252: case folding covers
// the accented letters too, so that a caseless É matches é. \w, \d and \s stay ASCII.
constexpr std::size_t LccOffset = 0, FccOffset = 256, CbitsOffset = 512;
constexpr std::size_t CbitSpace = 0, CbitXdigit = 32, CbitDigit = 64, CbitUpper = 96, CbitLower = 128,
                      CbitWord = 160, CbitGraph = 192, CbitPrint = 224, CbitPunct = 256, CbitCntrl = 288,
                      CbitLength = 320;
constexpr std::size_t CtypesOffset = CbitsOffset + CbitLength, TablesLength = CtypesOffset + 256;
constexpr std::uint8_t CtypeSpace = 0x01, CtypeLetter = 0x02, CtypeLcLetter = 0x04, CtypeDigit = 0x08,
                       CtypeWord = 0x10;

// The upper-case letter of a Windows-1252 lower-case letter, or 0.
int UpperOf(int c) {
    if (c >= 'a' && c <= 'z')
        return c - 32;
    switch (c) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    return 0;
}

int LowerOf(int c) {
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    return 0;
}

bool IsUndefined1252(int c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

std::array<std::uint8_t, TablesLength> BuildTables() {
    std::array<std::uint8_t, TablesLength> t{};
    auto setBit = [&](std::size_t map, int c) {
        t[CbitsOffset + map + static_cast<std::size_t>(c) / 8] |= static_cast<std::uint8_t>(1u << (c & 7));
    };
    for (int c = 0; c < 256; ++c) {
        int lower = LowerOf(c), upper = UpperOf(c);
        t[LccOffset + c] = static_cast<std::uint8_t>(lower ? lower : c);
        t[FccOffset + c] = static_cast<std::uint8_t>(lower ? lower : upper ? upper : c);

        bool asciiUpper = c >= 'A' && c <= 'Z', asciiLower = c >= 'a' && c <= 'z';
        bool digit = c >= '0' && c <= '9';
        bool space = c == ' ' || (c >= 0x09 && c <= 0x0D);
        bool xdigit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        bool word = asciiUpper || asciiLower || digit || c == '_';
        bool graph = (c > 0x20 && c < 0x7F) || (c >= 0x80 && c != 0xA0 && !IsUndefined1252(c));
        bool print = graph || c == 0x20 || c == 0xA0;
        bool punct = c > 0x20 && c < 0x7F && !word;
        bool cntrl = c < 0x20 || c == 0x7F;
        bool isUpper = lower != 0;
        bool isLower = upper != 0 || c == 0xDF || c == 0x83 || c == 0xB5; // ß ƒ µ have no capital here

        if (space)
            setBit(CbitSpace, c);
        if (xdigit)
            setBit(CbitXdigit, c);
        if (digit)
            setBit(CbitDigit, c);
        if (isUpper)
            setBit(CbitUpper, c);
        if (isLower)
            setBit(CbitLower, c);
        if (word)
            setBit(CbitWord, c);
        if (graph)
            setBit(CbitGraph, c);
        if (print)
            setBit(CbitPrint, c);
        if (punct)
            setBit(CbitPunct, c);
        if (cntrl)
            setBit(CbitCntrl, c);

        std::uint8_t type = 0;
        if (space)
            type |= CtypeSpace;
        if (asciiUpper || asciiLower)
            type |= CtypeLetter;
        if (asciiLower)
            type |= CtypeLcLetter;
        if (digit)
            type |= CtypeDigit;
        if (word)
            type |= CtypeWord;
        t[CtypesOffset + c] = type;
    }
    return t;
}

// The same tables for another single-byte page, from the Unicode properties of its characters:
// its letters fold case and are word characters.
std::array<std::uint8_t, TablesLength> BuildTables(int codePage) {
    std::array<std::uint8_t, TablesLength> t = BuildTables();
    auto setBit = [&](std::size_t map, int c) {
        t[CbitsOffset + map + static_cast<std::size_t>(c) / 8] |= static_cast<std::uint8_t>(1u << (c & 7));
    };
    for (std::size_t map : {CbitUpper, CbitLower, CbitWord, CbitGraph, CbitPrint, CbitPunct})
        for (int c = 0x80; c < 256; c += 8)
            t[CbitsOffset + map + static_cast<std::size_t>(c) / 8] = 0;
    for (int c = 0x80; c < 256; ++c) {
        const auto u = static_cast<UChar32>(CodePageToCodePoint(codePage, static_cast<unsigned char>(c)));
        const int lower = CodePointToCodePageByte(codePage, static_cast<char32_t>(u_tolower(u)));
        const int upper = CodePointToCodePageByte(codePage, static_cast<char32_t>(u_toupper(u)));
        t[LccOffset + c] = static_cast<std::uint8_t>(lower >= 0 ? lower : c);
        t[FccOffset + c] = static_cast<std::uint8_t>(lower >= 0 && lower != c ? lower : upper >= 0 ? upper : c);
        const bool letter = u_isalnum(u) || u_hasBinaryProperty(u, UCHAR_DIACRITIC);
        if (u_isupper(u))
            setBit(CbitUpper, c);
        if (u_islower(u))
            setBit(CbitLower, c);
        if (letter) {
            setBit(CbitWord, c);
            t[CtypesOffset + c] |= CtypeWord;
        }
        if (u_isgraph(u))
            setBit(CbitGraph, c);
        if (u_isprint(u))
            setBit(CbitPrint, c);
        if (u_ispunct(u))
            setBit(CbitPunct, c);
    }
    return t;
}

pcre2_compile_context* NewContext(const std::uint8_t* tables) {
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    if (!c)
        throw std::bad_alloc();
    std::uint32_t length = 0;
    if (tables && pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &length) >= 0 && length == TablesLength)
        pcre2_set_character_tables(c, tables);
    // Lines of the program's texts end in CR LF, CR or LF; ^ and $ must see all three.
    pcre2_set_newline(c, PCRE2_NEWLINE_ANYCRLF);
    return c;
}

// One compile context per code page for every object: read-only once built, so threads may
// share it. UTF-8 takes the engine's own tables and Unicode properties.
pcre2_compile_context* CompileContext(int codePage) {
    static pcre2_compile_context* classic = [] {
        static const std::array<std::uint8_t, TablesLength> tables = BuildTables();
        return NewContext(tables.data());
    }();
    if (codePage == 1252)
        return classic;
    // Kept to the end of the process, as the classic one is: compiled patterns point at the
    // tables, and a pattern may still be matched while the program's statics are destroyed.
    static std::mutex mutex;
    static auto* others =
        new std::map<int, std::pair<std::unique_ptr<std::array<std::uint8_t, TablesLength>>, pcre2_compile_context*>>;
    std::lock_guard<std::mutex> lock(mutex);
    auto& entry = (*others)[codePage];
    if (!entry.second) {
        if (codePage != CpUtf8)
            entry.first = std::make_unique<std::array<std::uint8_t, TablesLength>>(BuildTables(codePage));
        entry.second = NewContext(entry.first ? entry.first->data() : nullptr);
    }
    return entry.second;
}

bool JitAvailable() {
    static const bool available = [] {
        std::uint32_t jit = 0;
        return pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit != 0;
    }();
    return available;
}

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

// The pattern with a callout before it, after the start-of-pattern settings such as (*CRLF),
// which must come first.
std::string WithStartCallout(const std::string& pattern) {
    std::size_t at = 0;
    while (pattern.compare(at, 2, "(*") == 0) {
        std::size_t end = pattern.find(')', at);
        if (end == std::string::npos)
            break;
        bool setting = end > at + 2;
        for (std::size_t i = at + 2; i < end; ++i) {
            char c = pattern[i];
            setting = setting && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '=');
        }
        if (!setting)
            break;
        at = end + 1;
    }
    return pattern.substr(0, at) + "(?C255)" + pattern.substr(at);
}

int DeadlineCallout(pcre2_callout_block*, void* deadline) {
    return TRegExpr::TClock::now() > *static_cast<const TRegExpr::TClock::time_point*>(deadline)
               ? PCRE2_ERROR_CALLOUT
               : 0;
}

pcre2_match_data* Data(void* p) {
    return static_cast<pcre2_match_data*>(p);
}

} // namespace

struct TRegExpr::Compiled {
    pcre2_code* Code = nullptr;
    char Flags = 0;
    int CodePage = 1252;
    bool Jit = false;
    ~Compiled() { pcre2_code_free(Code); }
};

TRegExpr::TRegExpr() {
    FMatchData = pcre2_match_data_create(MaxSubExpr + 1, nullptr);
    if (!FMatchData)
        throw std::bad_alloc();
}

TRegExpr::~TRegExpr() {
    pcre2_match_data_free(Data(FMatchData));
    pcre2_match_context_free(static_cast<pcre2_match_context*>(FMatchContext));
}

void TRegExpr::SetDeadline(TClock::time_point deadline) {
    if (!FMatchContext) {
        pcre2_match_context* context = pcre2_match_context_create(nullptr);
        if (!context)
            throw std::bad_alloc();
        pcre2_set_callout(context, DeadlineCallout, &FDeadline);
        FMatchContext = context;
    }
    FHasDeadline = true;
    FDeadline = deadline;
    FCurrent = nullptr;
}

void TRegExpr::ClearDeadline() {
    FHasDeadline = false;
    FCurrent = nullptr;
}

void TRegExpr::SetCodePage(int codePage) {
    if (codePage == FCodePage)
        return;
    FCodePage = codePage;
    FCurrent = nullptr;
}

void TRegExpr::SetExpression(const std::string& pattern) {
    if (pattern == FExpression)
        return;
    FExpression = pattern;
    FCurrent = nullptr;
}

TRegExpr::Compiled& TRegExpr::Compile() {
    char flags = static_cast<char>('@' | (FModI ? 1 : 0) | (FModM ? 2 : 0) | (FModS ? 4 : 0) |
                                   (FModG ? 8 : 0) | (FHasDeadline ? 16 : 0));
    if (FCurrent && FCurrent->Flags == flags && FCurrent->CodePage == FCodePage)
        return *FCurrent;
    if (FExpression.empty())
        throw ERegExpr("No expression");

    FKey.assign(1, flags);
    FKey += static_cast<char>(FCodePage >> 8);
    FKey += static_cast<char>(FCodePage & 0xFF);
    FKey += FExpression;
    auto found = FCache.find(FKey);
    if (found != FCache.end()) {
        FCurrent = found->second.get();
        return *FCurrent;
    }

    std::uint32_t options = 0;
    if (FModI)
        options |= PCRE2_CASELESS;
    if (FModM)
        options |= PCRE2_MULTILINE;
    else
        options |= PCRE2_DOLLAR_ENDONLY; // single-line "$" is the end of the input, not a final line end
    if (FModS)
        options |= PCRE2_DOTALL;
    if (!FModG)
        options |= PCRE2_UNGREEDY;
    std::string expression = FExpression;
    if (FCodePage == CpUtf8) {
        // A text that is not well-formed is matched where it is, never rejected as a whole.
        options |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
        if (!IsWellFormedUtf8(expression)) // the user's lists are Windows-1252
            expression = Win1252ToUtf8(expression);
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                     options, &error, &offset, CompileContext(FCodePage));
    if (!code)
        throw ERegExpr(ErrorText(error) + " (at offset " + std::to_string(offset) + ")");
    if (FHasDeadline) {
        // The deadline is looked at by a callout at the start of the pattern, which the engine
        // calls at every position where it tries a match. The pattern as written compiled
        // above, so the callout changes neither its errors nor what it matches.
        const std::string guarded = WithStartCallout(expression);
        if (pcre2_code* withCallout =
                pcre2_compile(reinterpret_cast<PCRE2_SPTR>(guarded.data()), guarded.size(), options, &error,
                              &offset, CompileContext(FCodePage))) {
            pcre2_code_free(code);
            code = withCallout;
        }
    }

    auto compiled = std::make_unique<Compiled>();
    compiled->Code = code;
    compiled->Flags = flags;
    compiled->CodePage = FCodePage;
    compiled->Jit = JitAvailable() && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;

    if (FCache.size() >= CacheLimit)
        FCache.clear();
    FCurrent = compiled.get();
    FCache.emplace(FKey, std::move(compiled));
    return *FCurrent;
}

bool TRegExpr::Search(std::size_t offset0) {
    // Forget the last match before anything can raise: its positions belong to the old input.
    FMatched = false;
    FMatchCount = 0;
    Compiled& c = Compile();
    if (offset0 > FInput.size())
        return false;
    auto subject = reinterpret_cast<PCRE2_SPTR>(FInput.data());
    auto context = FHasDeadline ? static_cast<pcre2_match_context*>(FMatchContext) : nullptr;
    int rc = pcre2_match(c.Code, subject, FInput.size(), offset0, 0, Data(FMatchData), context);
    if (c.Jit &&
        rc == PCRE2_ERROR_JIT_STACKLIMIT) // deep recursion: the interpreter keeps its frames on the heap
        rc = pcre2_match(c.Code, subject, FInput.size(), offset0, PCRE2_NO_JIT, Data(FMatchData), context);
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (rc == PCRE2_ERROR_CALLOUT && FHasDeadline)
        throw ERegExprTimeout("the time for the match ran out");
    if (rc < 0)
        throw ERegExpr(ErrorText(rc));
    // 0 means the pattern has more groups than the match data holds; all it holds is set.
    FMatchCount = rc == 0 ? MaxSubExpr + 1 : rc;
    FMatched = true;
    return true;
}

bool TRegExpr::Exec(const std::string& input) {
    FInput = input;
    return Search(0);
}

bool TRegExpr::ExecNext() {
    if (!FMatched)
        return false;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(FMatchData));
    std::size_t offset = ov[1];
    if (ov[0] == ov[1]) {
        // After an empty match go on by one character; a CR LF counts as one, so that no
        // empty match is found between its two halves.
        if (offset + 1 < FInput.size() && FInput[offset] == '\r' && FInput[offset + 1] == '\n')
            offset += 2;
        else
            offset = NextCharacter(FInput, offset, FCodePage);
        if (offset > FInput.size()) {
            FMatched = false;
            return false;
        }
    }
    return Search(offset);
}

bool TRegExpr::ExecPos(std::size_t pos) {
    return Search(pos == 0 ? 0 : pos - 1);
}

int TRegExpr::SubExprMatchCount() const {
    if (!FMatched)
        return -1;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(FMatchData));
    for (int n = FMatchCount - 1; n > 0; --n)
        if (ov[2 * n] != PCRE2_UNSET)
            return n;
    return 0;
}

std::size_t TRegExpr::MatchPos(int n) const {
    if (!FMatched || n < 0 || n >= FMatchCount)
        return 0;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(FMatchData));
    return ov[2 * n] == PCRE2_UNSET ? 0 : ov[2 * n] + 1;
}

std::size_t TRegExpr::MatchLen(int n) const {
    if (!FMatched || n < 0 || n >= FMatchCount)
        return 0;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(Data(FMatchData));
    return ov[2 * n] == PCRE2_UNSET ? 0 : ov[2 * n + 1] - ov[2 * n];
}

std::string TRegExpr::Match(int n) const {
    std::size_t pos = MatchPos(n);
    return pos == 0 ? std::string() : FInput.substr(pos - 1, MatchLen(n));
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at templ[i], i moved past its digits; a number past any group is kept
// at a value past them, so that a long run of digits cannot overflow.
int ReadNumber(const std::string& templ, std::size_t& i) {
    int n = 0;
    for (; i < templ.size() && IsDigit(templ[i]); ++i)
        n = std::min(n * 10 + (templ[i] - '0'), 1000);
    return n;
}

// Appends the expansion of templ against the groups that match(n) gives.
template <class MatchFn> void AppendSubstitution(std::string& out, const std::string& templ, MatchFn match) {
    const std::size_t size = templ.size();
    std::size_t i = 0;
    while (i < size) {
        char c = templ[i];
        if (c == '\\' && i + 1 < size) {
            out += templ[i + 1];
            i += 2;
            continue;
        }
        if (c != '$' || i + 1 >= size) {
            out += c;
            ++i;
            continue;
        }
        char next = templ[i + 1];
        if (next == '&') {
            match(0, out);
            i += 2;
        } else if (IsDigit(next)) {
            // All the digits name the group: $12 is group 12, never group 1 and a "2", and
            // $123 is a group that does not exist.
            i += 1;
            match(ReadNumber(templ, i), out);
        } else if (next == '{') {
            std::size_t close = templ.find('}', i + 2);
            std::string_view inner;
            if (close != std::string::npos)
                inner = std::string_view(templ).substr(i + 2, close - i - 2);
            std::size_t digitsEnd = 0;
            while (digitsEnd < inner.size() && IsDigit(inner[digitsEnd]))
                ++digitsEnd;
            if (inner == "&") {
                match(0, out);
                i = close + 1;
            } else if (!inner.empty() && digitsEnd == inner.size()) {
                std::size_t k = i + 2;
                match(ReadNumber(templ, k), out);
                i = close + 1;
            } else {
                out += '$';
                ++i;
            }
        } else {
            out += '$';
            ++i;
        }
    }
}

} // namespace

std::string TRegExpr::Substitute(const std::string& templ) const {
    std::string out;
    AppendSubstitution(out, templ, [this](int n, std::string& o) {
        if (std::size_t pos = MatchPos(n))
            o.append(FInput, pos - 1, MatchLen(n));
    });
    return out;
}

std::string TRegExpr::Replace(const std::string& input, const std::string& replacement,
                              bool useSubstitution) {
    std::string out;
    std::size_t last = 0; // 0-based end of the previous match
    for (bool found = Exec(input); found; found = ExecNext()) {
        std::size_t start = MatchPos(0) - 1;
        out.append(FInput, last, start - last);
        if (useSubstitution)
            AppendSubstitution(out, replacement, [this](int n, std::string& o) {
                if (std::size_t pos = MatchPos(n))
                    o.append(FInput, pos - 1, MatchLen(n));
            });
        else
            out += replacement;
        last = start + MatchLen(0);
    }
    out.append(FInput, last, std::string::npos);
    return out;
}

std::string TRegExpr::Replace(const std::string& input, const std::function<std::string(TRegExpr&)>& fn) {
    std::string out;
    std::size_t last = 0;
    for (bool found = Exec(input); found; found = ExecNext()) {
        std::size_t start = MatchPos(0) - 1;
        std::size_t end = start + MatchLen(0);
        out.append(FInput, last, start - last);
        out += fn(*this);
        last = end;
    }
    out.append(FInput, last, std::string::npos);
    return out;
}

void TRegExpr::Split(const std::string& input, std::vector<std::string>& pieces) {
    pieces.clear();
    std::size_t last = 0;
    for (bool found = Exec(input); found; found = ExecNext()) {
        std::size_t start = MatchPos(0) - 1;
        pieces.push_back(FInput.substr(last, start - last));
        last = start + MatchLen(0);
    }
    pieces.push_back(FInput.substr(last));
}
