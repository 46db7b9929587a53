#include "model/StyleRecognizer.h"

#include "model/ExamRoutines.h"
#include "platform/Ascii.h"
#include "platform/CodePage.h"
#include "platform/RegExpr.h"
#include "platform/ScopeExit.h"
#include "settings/FormatterSettings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

using std::size_t;
using std::string_view;

constexpr size_t npos = string_view::npos;
// The punctuation of Chinese and Japanese dumps after a number or a choice's letter: "1、",
// "A．", "（A）", "A）", "A：". Marks keep it as one code each.
constexpr string_view FullWidthComma = "\xEF\xBC\x8C"; // "，"
constexpr string_view FullStop = "\xE3\x80\x82";       // "。"
enum : char { WideComma = 1, WideStop = 2, WideParen = 3, WideColon = 4, WideOpenParen = 5 };
constexpr string_view WidePunctuation[] = {"", "\xE3\x80\x81", "\xEF\xBC\x8E", "\xEF\xBC\x89", "\xEF\xBC\x9A",
                                           "\xEF\xBC\x88"};
constexpr string_view FullWidthColon = WidePunctuation[WideColon]; // "：", as Chinese and Japanese write it

bool IsWide(char code) {
    return code >= WideComma && code <= WideOpenParen;
}

// ---------------------------------------------------------------------------------------------
// Characters. Dumps come as Windows-1252 or UTF-8; labels such as "Réponse" or "Questão" are
// compared with their accents folded away, whichever of the two encodes them.

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// Folds one character at pos to a lower-case ASCII letter where it is one, with or without an
// accent; 0 for anything else. Moves pos past the character's bytes.
char FoldAt(string_view s, size_t& pos) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        return IsAsciiLetter(static_cast<char>(c)) ? LowerAscii(static_cast<char>(c)) : static_cast<char>(c);
    }
    unsigned code = c;
    if (c >= 0xC2 && c <= 0xC3 && pos + 1 < s.size() && (static_cast<unsigned char>(s[pos + 1]) & 0xC0) == 0x80) {
        code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[pos + 1]) & 0x3Fu);
        pos += 2;
    } else {
        ++pos;
        // Another UTF-8 sequence: skip its continuation bytes. Without them the byte is a
        // Windows-1252 letter ("\xE9" for é).
        if (c >= 0xC4 && c < 0xF8 && pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) {
            while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
                ++pos;
            return 0;
        }
    }
    static const char* const Latin1 = "aaaaaaaceeeeiiiidnooooo*ouuuuyts"; // U+00C0..U+00DF
    if (code >= 0xC0 && code <= 0xDF)
        return Latin1[code - 0xC0];
    if (code >= 0xE0 && code <= 0xFF)
        return code == 0xF7 ? 0 : Latin1[code - 0xE0];
    return 0;
}

// Whether the word (lower-case ASCII) stands at pos, not followed by a letter; end is set past it.
bool WordAt(string_view s, size_t pos, string_view word, size_t& end) {
    size_t p = pos;
    for (char w : word) {
        if (p >= s.size() || FoldAt(s, p) != w)
            return false;
    }
    if (p < s.size()) {
        size_t q = p;
        const char next = FoldAt(s, q);
        if (next >= 'a' && next <= 'z')
            return false;
    }
    end = p;
    return true;
}

size_t SkipSpaces(string_view s, size_t p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        ++p;
    return p;
}

// An HTML tag at p that only dresses text up (<b>, </summary>, <p class="x">); npos otherwise.
// Picture markers are never dressing.
size_t DressingTagEnd(string_view s, size_t p) {
    if (p >= s.size() || s[p] != '<')
        return npos;
    size_t q = p + 1;
    if (q < s.size() && s[q] == '/')
        ++q;
    const size_t name = q;
    while (q < s.size() && (IsAsciiLetter(s[q]) || IsDigit(s[q])))
        ++q;
    if (q == name || q - name > 10)
        return npos;
    std::string tag;
    for (size_t k = name; k < q; ++k)
        tag += LowerAscii(s[k]);
    if (tag == "img" || tag == "a")
        return npos;
    const size_t close = s.find('>', q);
    if (close == npos || s.substr(q, close - q).find('<') != npos)
        return npos;
    return close + 1;
}

// Skips what markdown and HTML put around a label or number: blanks, "#", "*", "_", ">", "|",
// "~", "`" and dressing tags.
size_t SkipMarkup(string_view s, size_t p) {
    for (;;) {
        while (p < s.size() && (IsSpace(s[p]) || s[p] == '#' || s[p] == '*' || s[p] == '_' || s[p] == '>' ||
                                s[p] == '|' || s[p] == '~' || s[p] == '`'))
            ++p;
        const size_t tag = DressingTagEnd(s, p);
        if (tag == npos)
            return p;
        p = tag;
    }
}

// The same markup taken off the end of a text.
string_view TrimMarkupEnd(string_view s) {
    for (;;) {
        while (!s.empty() && (IsSpace(s.back()) || s.back() == '*' || s.back() == '_' || s.back() == '|' ||
                              s.back() == '`' || s.back() == '~'))
            s.remove_suffix(1);
        if (s.empty() || s.back() != '>')
            return s;
        const size_t open = s.rfind('<');
        if (open == npos || DressingTagEnd(s, open) != s.size())
            return s;
        s = s.substr(0, open);
    }
}

int ParseNumber(string_view s, size_t& p) {
    const size_t start = p;
    int value = 0;
    while (p < s.size() && IsDigit(s[p]) && p - start < 5)
        value = value * 10 + (s[p++] - '0');
    if (p == start || (p < s.size() && IsDigit(s[p])))
        return -1;
    return value;
}

size_t Indent(string_view s) {
    size_t width = 0;
    for (char c : s) {
        if (c == ' ')
            ++width;
        else if (c == '\t')
            width += 4;
        else
            break;
    }
    return width;
}

bool IsBlankView(string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

string_view TrimView(string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

// ---------------------------------------------------------------------------------------------
// What one line may be.

struct TChoiceMark {
    char Kind = 0; // 'L' a letter marker, 'T' a task-list box
    char Letter = 0;
    std::uint8_t Script = 0; // 0: a Latin letter; else the native alphabet (TNativeLetter)
    bool Lower = false;
    bool Bullet = false;
    bool Checked = false;
    char Open = 0;
    char Close = 0;
    std::uint32_t Indent = 0;
    std::uint32_t Text = 0; // where the choice's own text starts
    // Markers of one series share this: the letter's case, the brackets and the bullet.
    int Key() const {
        return Kind == 'T' ? -1 : (Lower ? 1 : 0) | (Bullet ? 2 : 0) | (Open << 2) | (Close << 10) | (Script << 18);
    }
};

struct TAnswerMark {
    char Kind = 0;           // 'W' a word label ("Correct Answer:"), 'L' the letter label "A."
    std::uint32_t Value = 0; // where the value after the label starts
    std::uint32_t LabelBegin = 0, LabelEnd = 0;
    // A word label, with or without a separator after it ('W', 'w').
    bool Labelled() const { return Kind == 'W' || Kind == 'w'; }
};

struct TStartMark {
    int Number = -1;        // -1: none
    std::uint32_t Rest = 0; // where the question's own text starts on the line
    char Close = 0;         // for numbered lines: the character after the number
    bool Found = false;
};

struct TLineInfo {
    TChoiceMark Choice;
    TChoiceMark Numbered; // "1)", "(2)", "3）": choices by number, taken only where no letters are
    TAnswerMark Answer;
    TStartMark Word;    // "QUESTION 12", "Q12.", "Question #12", "Pregunta 3"
    TStartMark Listed;  // "12.", "12)", "12 :", "12 -" near the left margin
    TStartMark Heading; // a markdown heading; Number when it names one
    std::uint8_t HeadingLevel = 0;
    bool Blank = false;
    bool Debris = false;       // only markup: code fences, rules, <details>, <p>
    bool Explanatory = false;  // "Explanation:", "Reference:", "Section:" and the like
};

// The word at p, folded to lower-case ASCII (at most 15 letters; longer words come back empty):
// most lines begin with a word that no label list holds, and are let go after one look.
struct TFirstWord {
    char Text[16];
    std::size_t Size = 0;
    TFirstWord(string_view s, size_t p) {
        while (p < s.size()) {
            const char c = FoldAt(s, p);
            if (c < 'a' || c > 'z')
                break;
            if (Size == sizeof Text) {
                Size = 0;
                return;
            }
            Text[Size++] = c;
        }
    }
    string_view View() const { return string_view(Text, Size); }
};

// A list of lower-case words with the set of their first letters: this runs for every line of
// a dump, and most lines begin with a letter that no word of a list begins with.
class TWordList {
public:
    template <std::size_t N> explicit TWordList(const string_view (&words)[N]) : FWords(words, words + N) {
        for (string_view w : FWords)
            FInitials |= 1u << (w.front() - 'a');
    }
    // Whether word is the first word of one of the list's.
    bool Starts(string_view word) const {
        if (word.empty() || !(FInitials & (1u << (word.front() - 'a'))))
            return false;
        for (string_view w : FWords)
            if (w.front() == word.front() && w.starts_with(word) &&
                (w.size() == word.size() || w[word.size()] == ' '))
                return true;
        return false;
    }

private:
    std::vector<string_view> FWords;
    std::uint32_t FInitials = 0;
};

// Labels in scripts that the folding above cannot read: Cyrillic, Greek, Hebrew, Arabic, Thai,
// Devanagari, Chinese, Japanese, Korean. They are looked for only in a text whose page can hold
// them (never in Windows-1252), in that page's bytes, in lower, upper and title case, the longest
// first ("Правильный ответ" before "ответ").
constexpr string_view NativeQuestionWords[] = {
    "вопрос", "питання", "запитання", "въпрос", "питање", "ερώτηση", "שאלה", "سؤال", "السؤال",
    "ข้อ", "คำถาม", "प्रश्न", "问题", "問題", "题", "題", "問", "문제", "질문"};
constexpr string_view NativeAnswerLabels[] = {
    "правильный ответ", "верный ответ", "ответ", "правильна відповідь", "відповідь", "отговор", "одговор",
    "σωστή απάντηση", "απάντηση", "התשובה הנכונה", "תשובה", "الإجابة الصحيحة", "الإجابة", "الجواب",
    "คำตอบ", "सही उत्तर", "उत्तर", "正确答案", "参考答案", "答案", "正解", "解答", "答え", "정답", "đáp án đúng", "đáp án"};
constexpr string_view NativeExplanationLabels[] = {
    "объяснение", "пояснение", "пояснення", "обяснение", "објашњење", "εξήγηση", "הסבר", "الشرح", "شرح",
    "คำอธิบาย", "व्याख्या", "答案解析", "解析", "解释", "解說", "解説", "해설", "설명", "giải thích"};

// utf8 in the bytes of codePage; empty when the page cannot hold it as it is (a stand-in or '?'
// would match other words).
std::string InPage(const std::string& utf8, int codePage) {
    if (codePage == CpUtf8)
        return utf8;
    std::string bytes = FromUtf8(utf8, codePage);
    return ToUtf8(bytes, codePage) == utf8 ? bytes : std::string();
}

// For each first byte, the indexes of the entries whose bytes begin with it, in the entries' order:
// every line is looked up, and a line compares only the entries that can stand at its start.
using TFirstByteIndex = std::array<std::vector<size_t>, 256>;
template <class T, class F> TFirstByteIndex IndexByFirstByte(const std::vector<T>& entries, F bytesOf) {
    TFirstByteIndex index;
    for (size_t k = 0; k < entries.size(); ++k)
        index[static_cast<unsigned char>(bytesOf(entries[k]).front())].push_back(k);
    return index;
}

class TNativeWords {
public:
    TNativeWords(const string_view* words, size_t count, int codePage) {
        if (codePage == CpWindows1252)
            return;
        for (size_t k = 0; k < count; ++k) {
            icu::UnicodeString word = icu::UnicodeString::fromUTF8(icu::StringPiece(words[k].data(),
                                                                                          static_cast<int32_t>(words[k].size())));
            icu::UnicodeString upper(word), title(word), sentence(word);
            upper.toUpper(icu::Locale("el")); // Greek capitals drop their accents; other scripts as usual
            title.toTitle(nullptr);
            // "Правильный ответ": only the first word's initial upper-case.
            sentence.replace(0, 1, icu::UnicodeString(word, 0, 1).toUpper());
            for (icu::UnicodeString* form : {&word, &upper, &title, &sentence}) {
                std::string utf8;
                form->toUTF8String(utf8);
                std::string bytes = InPage(utf8, codePage);
                if (!bytes.empty() && std::find(FWords.begin(), FWords.end(), bytes) == FWords.end())
                    FWords.push_back(std::move(bytes));
            }
        }
        std::stable_sort(FWords.begin(), FWords.end(),
                         [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        FByInitial = IndexByFirstByte(FWords, [](const std::string& w) -> const std::string& { return w; });
    }
    // The end of the word that stands at p, not run on into a letter of an alphabet; 0 when none.
    size_t At(string_view s, size_t p) const {
        if (p >= s.size())
            return 0;
        for (const size_t k : FByInitial[static_cast<unsigned char>(s[p])]) {
            const std::string& w = FWords[k];
            if (s.compare(p, w.size(), w) == 0 && Ends(s, p + w.size(), w))
                return p + w.size();
        }
        return 0;
    }

private:
    static bool Ends(string_view s, size_t end, const std::string& word) {
        if (end >= s.size())
            return true;
        const auto next = static_cast<unsigned char>(s[end]);
        if (next < 0x80)
            return !IsAsciiLetter(static_cast<char>(next));
        // Chinese, Japanese and Korean run on without a space ("问题1", "答案：B"); an alphabet's
        // word must end where its letters do.
        const auto first = static_cast<unsigned char>(word.front());
        return first >= 0xE3 && first <= 0xED;
    }

    std::vector<std::string> FWords; // the longest first
    TFirstByteIndex FByInitial;
};

// The letters that mark choices in other scripts, in their order: Cyrillic (а б в г), Greek,
// Hebrew, Arabic (in the abjad order, أ ب ج د), Thai, Devanagari, Japanese katakana, Korean,
// and the circled numbers of Korean and Japanese papers. A choice "б)" is the second.
constexpr size_t AlphabetSize = 10;
constexpr string_view NativeChoiceAlphabets[][AlphabetSize] = {
    {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к"},
    {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ"},
    {"א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט", "י"},
    {"أ", "ب", "ج", "د", "هـ", "و", "ز", "ح", "ط", "ي"},
    {"ก", "ข", "ค", "ง", "จ", "ฉ", "ช", "ซ", "ฌ", "ญ"},
    {"क", "ख", "ग", "घ", "ङ", "च", "छ", "ज", "झ", "ञ"},
    {"ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ"},
    {"가", "나", "다", "라", "마", "바", "사", "아", "자", "차"},
    {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩"},
};
// The circled numbers need no punctuation after them: "① Linux", "①Linux".
constexpr std::uint8_t CircledScript = std::size(NativeChoiceAlphabets);

struct TNativeLetter {
    std::uint8_t Script = 0; // 1 + the alphabet's index; 0: none
    std::uint8_t Index = 0;
    bool Lower = false;
    std::uint8_t Length = 0;
};

class TNativeLetters {
public:
    explicit TNativeLetters(int codePage) {
        if (codePage == CpWindows1252)
            return;
        for (size_t a = 0; a < std::size(NativeChoiceAlphabets); ++a)
            for (size_t k = 0; k < AlphabetSize; ++k) {
                const string_view letter = NativeChoiceAlphabets[a][k];
                icu::UnicodeString lower = icu::UnicodeString::fromUTF8(
                    icu::StringPiece(letter.data(), static_cast<int32_t>(letter.size())));
                icu::UnicodeString upper(lower);
                upper.toUpper(icu::Locale("el"));
                for (const bool isLower : {true, false}) {
                    std::string utf8;
                    (isLower ? lower : upper).toUTF8String(utf8);
                    std::string bytes = InPage(utf8, codePage);
                    // A script without cases gives the one form, read as upper-case.
                    if (bytes.empty() || (isLower && lower == upper))
                        continue;
                    FEntries.push_back({std::move(bytes), {static_cast<std::uint8_t>(a + 1),
                                                           static_cast<std::uint8_t>(k), isLower, 0}});
                }
            }
        std::stable_sort(FEntries.begin(), FEntries.end(),
                         [](const TEntry& x, const TEntry& y) { return x.Bytes.size() > y.Bytes.size(); });
        FByInitial = IndexByFirstByte(FEntries, [](const TEntry& e) -> const std::string& { return e.Bytes; });
    }

    // The choice letter at p; Script 0 when none stands there.
    TNativeLetter At(string_view s, size_t p) const {
        if (p >= s.size())
            return {};
        for (const size_t e : FByInitial[static_cast<unsigned char>(s[p])]) {
            const TEntry& entry = FEntries[e];
            if (s.compare(p, entry.Bytes.size(), entry.Bytes) == 0) {
                TNativeLetter letter = entry.Letter;
                letter.Length = static_cast<std::uint8_t>(entry.Bytes.size());
                return letter;
            }
        }
        return {};
    }

    // The bytes of the index-th letter of script in the case asked for; empty when the page
    // cannot hold it.
    std::string Text(std::uint8_t script, int index, bool lower) const {
        const TEntry* any = nullptr;
        for (const TEntry& e : FEntries)
            if (e.Letter.Script == script && e.Letter.Index == index) {
                if (e.Letter.Lower == lower)
                    return e.Bytes;
                any = &e;
            }
        return any && !any->Letter.Lower ? any->Bytes : std::string();
    }

private:
    struct TEntry {
        std::string Bytes;
        TNativeLetter Letter;
    };
    std::vector<TEntry> FEntries; // the longest first
    TFirstByteIndex FByInitial;
};

// The lists of the text being recognised; null while none is (the Windows-1252 case needs none).
struct TNativeLabels {
    TNativeWords Questions, Answers, Explanations;
    TNativeLetters Letters;
    bool Utf8;
    explicit TNativeLabels(int codePage)
        : Questions(NativeQuestionWords, std::size(NativeQuestionWords), codePage),
          Answers(NativeAnswerLabels, std::size(NativeAnswerLabels), codePage),
          Explanations(NativeExplanationLabels, std::size(NativeExplanationLabels), codePage), Letters(codePage),
          Utf8(codePage == CpUtf8) {}
};
thread_local const TNativeLabels* NativeLabels = nullptr;

// The wide punctuation and the scripts written without spaces occur only in a UTF-8 text.
bool InUtf8() {
    return NativeLabels && NativeLabels->Utf8;
}

// The code of the wide punctuation at p (0: none); only in a UTF-8 text.
char WideAt(string_view s, size_t p) {
    if (!InUtf8() || p >= s.size() || (s[p] != '\xE3' && s[p] != '\xEF'))
        return 0;
    for (char code = WideComma; code <= WideOpenParen; ++code)
        if (s.compare(p, WidePunctuation[static_cast<size_t>(code)].size(), WidePunctuation[static_cast<size_t>(code)]) == 0)
            return code;
    return 0;
}

// The length of the wide comma at p, "、" or "，", that parts the letters of an answer ("A、C");
// 0 when none stands there. Only in a UTF-8 text.
size_t WideCommaAt(string_view s, size_t p) {
    if (WideAt(s, p) == WideComma)
        return WidePunctuation[WideComma].size();
    return InUtf8() && s.compare(p, FullWidthComma.size(), FullWidthComma) == 0 ? FullWidthComma.size() : 0;
}

// Whether a character of a script written without spaces (Chinese, Japanese, Korean, the
// full-width forms) starts at p, or ends just before p when before is true.
bool CjkAt(string_view s, size_t p, bool before = false) {
    if (!InUtf8() || (before && p < 3))
        return false;
    if (before)
        p -= 3;
    if (p + 3 > s.size())
        return false;
    const auto lead = static_cast<unsigned char>(s[p]);
    return ((lead >= 0xE3 && lead <= 0xED) || lead == 0xEF) && (static_cast<unsigned char>(s[p + 1]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(s[p + 2]) & 0xC0) == 0x80;
}

// s without the spaces at its end, the ideographic ones ("　") of a UTF-8 text too: they part
// choices that stand on one line in Chinese and Japanese dumps.
string_view TrimSpacingEnd(string_view s) {
    constexpr string_view IdeographicSpace = "\xE3\x80\x80";
    for (;;) {
        if (!s.empty() && IsSpace(s.back()))
            s.remove_suffix(1);
        else if (InUtf8() && s.ends_with(IdeographicSpace))
            s.remove_suffix(IdeographicSpace.size());
        else
            return s;
    }
}

// The text a mark's bracket or punctuation code stands for.
std::string MarkText(char code) {
    if (IsWide(code))
        return std::string(WidePunctuation[static_cast<size_t>(code)]);
    return code ? std::string(1, code) : std::string();
}

size_t NativeExplanationLabelAt(string_view s, size_t p) {
    return NativeLabels ? NativeLabels->Explanations.At(s, p) : 0;
}

TNativeLetter NativeLetterAt(string_view s, size_t p) {
    return NativeLabels ? NativeLabels->Letters.At(s, p) : TNativeLetter{};
}

// The marker letter of a choice: Latin (script 0), or the index-th of a native alphabet.
std::string ChoiceLetterText(std::uint8_t script, int index, bool lower) {
    if (script == 0)
        return index < 26 ? std::string(1, static_cast<char>((lower ? 'a' : 'A') + index)) : std::string();
    return NativeLabels && index < static_cast<int>(AlphabetSize) ? NativeLabels->Letters.Text(script, index, lower)
                                                                  : std::string();
}

size_t NativeQuestionWordAt(string_view s, size_t p) {
    return NativeLabels ? NativeLabels->Questions.At(s, p) : 0;
}
size_t NativeAnswerLabelAt(string_view s, size_t p) {
    return NativeLabels ? NativeLabels->Answers.At(s, p) : 0;
}

// "Question 3 of 65", "Question 3/65": the count after a question's number is no part of it.
size_t SkipCount(string_view s, size_t p) {
    size_t of = SkipSpaces(s, p), after = 0;
    if (of < s.size() && s[of] == '/')
        after = of + 1;
    else if (!WordAt(s, of, "of", after) && !WordAt(s, of, "de", after) && !WordAt(s, of, "von", after))
        return p;
    size_t total = SkipSpaces(s, after);
    return ParseNumber(s, total) >= 0 ? total : p;
}

constexpr string_view QuestionWords[] = {"question", "questao", "pregunta", "frage",  "domanda", "vraag",
                                         "pytanie",  "soru",    "kysymys",  "otazka", "soal",    "cau"};

// Past the punctuation and spaces after a question's number: "1.", "1)", "1 :", "1：", "1、".
size_t SkipNumberPunctuation(string_view s, size_t p) {
    for (;;) {
        if (p < s.size() && (s[p] == '.' || s[p] == ')' || s[p] == ':' || s[p] == ']' || s[p] == '-' ||
                             s[p] == '*' || s[p] == '_' || IsSpace(s[p])))
            ++p;
        else if (s.compare(p, FullWidthColon.size(), FullWidthColon) == 0)
            p += FullWidthColon.size();
        else if (const char wide = WideAt(s, p); wide && wide != WideOpenParen)
            p += WidePunctuation[static_cast<size_t>(wide)].size();
        else
            return p;
    }
}

TStartMark StartAt(int number, size_t rest) {
    TStartMark m;
    m.Number = number;
    m.Rest = static_cast<std::uint32_t>(rest);
    m.Found = true;
    return m;
}

// "第12题", "第12題", "第12问": the Chinese way of numbering; the number stands inside the word.
TStartMark ParseOrdinalStart(string_view s, size_t p) {
    TStartMark m;
    constexpr string_view Ordinal = "\xE7\xAC\xAC"; // 第
    if (!InUtf8() || s.compare(p, Ordinal.size(), Ordinal) != 0)
        return m;
    p = SkipSpaces(s, p + Ordinal.size());
    const int number = ParseNumber(s, p);
    p = SkipSpaces(s, p);
    if (number < 0)
        return m;
    for (string_view word : {"\xE9\xA2\x98", "\xE9\xA1\x8C", "\xE9\x97\xAE", "\xE5\x95\x8F"}) // 题 題 问 問
        if (s.compare(p, word.size(), word) == 0)
            return StartAt(number, SkipNumberPunctuation(s, p + word.size()));
    return m;
}

TStartMark ParseWordStart(string_view s) {
    TStartMark m;
    size_t p = SkipMarkup(s, 0);
    if (const TStartMark ordinal = ParseOrdinalStart(s, p); ordinal.Found)
        return ordinal;
    size_t end = npos;
    bool q = false;
    static const TWordList questionWords(QuestionWords);
    if (const size_t native = NativeQuestionWordAt(s, p)) {
        end = native;
    } else {
        if (p >= s.size() || (s[p] != 'Q' && s[p] != 'q' && !questionWords.Starts(TFirstWord(s, p).View())))
            return m;
        for (string_view w : QuestionWords)
            if (WordAt(s, p, w, end))
                break;
    }
    if (end == npos) {
        // "Q12", "Q.12", "Q 12", "Q#12"
        if (p < s.size() && (s[p] == 'Q' || s[p] == 'q')) {
            end = p + 1;
            q = true;
        } else {
            return m;
        }
    }
    p = end;
    if (!q && p < s.size() && (s[p] == 's' || s[p] == 'S')) // no plural: "Questions 1-5" is a heading
        return m;
    p = SkipSpaces(s, p);
    size_t after = npos;
    if (WordAt(s, p, "no", after) || WordAt(s, p, "nr", after) || WordAt(s, p, "number", after) ||
        WordAt(s, p, "num", after))
        p = after;
    while (p < s.size() && (s[p] == '.' || s[p] == '#' || s[p] == ':' || s[p] == '-' || s[p] == ' ' ||
                            s[p] == '\t' || s[p] == '*' || s[p] == '_'))
        ++p;
    // "N°" / "Nº" in either encoding
    if (p < s.size() && (s[p] == 'N' || s[p] == 'n') && p + 1 < s.size() &&
        (static_cast<unsigned char>(s[p + 1]) == 0xB0 || static_cast<unsigned char>(s[p + 1]) == 0xBA ||
         static_cast<unsigned char>(s[p + 1]) == 0xC2)) {
        p += static_cast<unsigned char>(s[p + 1]) == 0xC2 ? 3 : 2;
        p = SkipSpaces(s, p);
    }
    if (q && (p == end && !(p < s.size() && IsDigit(s[p]))))
        return m;
    const int number = ParseNumber(s, p);
    if (number < 0 || (p < s.size() && IsAsciiLetter(s[p])))
        return m;
    return StartAt(number, SkipNumberPunctuation(s, SkipCount(s, p)));
}

TStartMark ParseListedStart(string_view s) {
    TStartMark m;
    size_t p = 0;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        ++p;
    if (Indent(s) > 3)
        return m;
    while (p < s.size() && (s[p] == '*' || s[p] == '_'))
        ++p;
    const int number = ParseNumber(s, p);
    if (number < 0 || p >= s.size())
        return m;
    size_t q = p;
    if (s[q] == ' ' && q + 1 < s.size() && (s[q + 1] == ':' || s[q + 1] == '-'))
        ++q;
    char close = s[q];
    // "1、", "1．", "1）", "1：" count as their narrow forms; no space need follow them.
    const char wide = WideAt(s, q);
    if (wide && wide != WideOpenParen) {
        close = wide == WideParen ? ')' : wide == WideColon ? ':' : '.';
        q += WidePunctuation[static_cast<size_t>(wide)].size() - 1;
    } else if (close != '.' && close != ')' && close != ':' && close != '-') {
        return m;
    }
    ++q;
    while (q < s.size() && (s[q] == '*' || s[q] == '_'))
        ++q;
    if (q < s.size() && !IsSpace(s[q]) && !wide && !CjkAt(s, q))
        return m; // "1.5 GHz", "10:30", "2020-03"
    m.Number = number;
    m.Close = close;
    m.Rest = static_cast<std::uint32_t>(SkipSpaces(s, q));
    m.Found = true;
    return m;
}

TStartMark ParseHeading(string_view s, std::uint8_t& level) {
    TStartMark m;
    size_t p = 0;
    while (p < s.size() && p < 3 && s[p] == ' ')
        ++p;
    size_t hashes = 0;
    while (p + hashes < s.size() && s[p + hashes] == '#')
        ++hashes;
    if (hashes == 0 || hashes > 6 || (p + hashes < s.size() && !IsSpace(s[p + hashes])))
        return m;
    level = static_cast<std::uint8_t>(hashes);
    const size_t text = SkipMarkup(s, p + hashes);
    m.Found = true;
    m.Rest = static_cast<std::uint32_t>(text);
    // A heading that is only a number label ("12.", "Q12.", "Question 12") or that names the
    // question somewhere ("Exam X topic 1 question 392 discussion") gives its number.
    const TStartMark word = ParseWordStart(s);
    if (word.Found) {
        m.Number = word.Number;
        m.Rest = word.Rest;
        return m;
    }
    size_t q = text;
    const int number = ParseNumber(s, q);
    if (number >= 0 && (q >= s.size() || s[q] == '.' || s[q] == ')' || s[q] == ':' || IsSpace(s[q]))) {
        while (q < s.size() && (s[q] == '.' || s[q] == ')' || s[q] == ':' || s[q] == '*' || IsSpace(s[q])))
            ++q;
        m.Number = number;
        m.Rest = static_cast<std::uint32_t>(q);
        return m;
    }
    for (size_t k = text; k < s.size(); ++k) {
        size_t end = 0;
        if ((k == 0 || !IsAsciiLetter(s[k - 1])) && WordAt(s, k, "question", end)) {
            size_t r = SkipSpaces(s, end);
            if (r < s.size() && s[r] == '#')
                r = SkipSpaces(s, r + 1);
            const int n = ParseNumber(s, r);
            if (n >= 0) {
                m.Number = n;
                // A few words after the number are a title's tail ("discussion"); more are
                // the question itself.
                size_t words = 0;
                for (size_t w = r; w < s.size(); ++w)
                    if (!IsSpace(s[w]) && (w == r || IsSpace(s[w - 1])))
                        ++words;
                m.Rest = static_cast<std::uint32_t>(words >= 3 ? SkipMarkup(s, r) : s.size());
                while (m.Rest < s.size() && (s[m.Rest] == ':' || s[m.Rest] == '.' || s[m.Rest] == ')'))
                    m.Rest = static_cast<std::uint32_t>(SkipSpaces(s, m.Rest + 1));
                return m;
            }
        }
    }
    return m;
}

TChoiceMark ParseChoice(string_view s) {
    TChoiceMark m;
    size_t p = 0;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        ++p;
    m.Indent = static_cast<std::uint32_t>(Indent(s));
    auto isBullet = [&](size_t at, size_t& next) {
        if (at + 1 < s.size() && (s[at] == '-' || s[at] == '*' || s[at] == '+') && s[at + 1] == ' ') {
            next = at + 2;
            return true;
        }
        if (at + 1 < s.size() && static_cast<unsigned char>(s[at]) == 0x95 && s[at + 1] == ' ') { // • in 1252
            next = at + 2;
            return true;
        }
        if (s.substr(at, 4) == "\xE2\x80\xA2 ") {
            next = at + 4;
            return true;
        }
        return false;
    };
    size_t next = 0;
    if (isBullet(p, next)) {
        m.Bullet = true;
        p = SkipSpaces(s, next);
    }
    // Task lists: "- [ ] text", "- [x] text", and the ballot boxes.
    if (p + 2 < s.size() && s[p] == '[' && s[p + 2] == ']' &&
        (s[p + 1] == ' ' || s[p + 1] == 'x' || s[p + 1] == 'X') && (p + 3 == s.size() || IsSpace(s[p + 3]))) {
        m.Kind = 'T';
        m.Checked = s[p + 1] != ' ';
        m.Text = static_cast<std::uint32_t>(SkipSpaces(s, p + 3));
        return m;
    }
    if (s.substr(p, 3) == "\xE2\x98\x90" || s.substr(p, 3) == "\xE2\x98\x91" || s.substr(p, 3) == "\xE2\x98\x92") {
        m.Kind = 'T';
        m.Checked = s[p + 2] != '\x90';
        m.Text = static_cast<std::uint32_t>(SkipSpaces(s, p + 3));
        return m;
    }
    // "*B. text": the star marks the right choice.
    if (p + 2 < s.size() && s[p] == '*' && IsAsciiLetter(s[p + 1]) && !IsAsciiLetter(s[p + 2])) {
        m.Checked = true;
        ++p;
    }
    bool bold = false;
    if (s.substr(p, 2) == "**" || s.substr(p, 2) == "__") {
        bold = true;
        p += 2;
    }
    if (p < s.size() && (s[p] == '(' || s[p] == '[')) {
        m.Open = s[p];
        ++p;
    } else if (WideAt(s, p) == WideOpenParen) {
        m.Open = WideOpenParen;
        p += WidePunctuation[WideOpenParen].size();
    }
    TNativeLetter letter;
    if (p < s.size() && IsAsciiLetter(s[p]) && !(p + 1 < s.size() && IsAsciiLetter(s[p + 1]))) {
        letter = {0, static_cast<std::uint8_t>(LowerAscii(s[p]) - 'a'), !IsUpper(s[p]), 1};
    } else {
        letter = NativeLetterAt(s, p);
        if (letter.Script == 0)
            return m;
    }
    p += letter.Length;
    const bool circled = letter.Script == CircledScript;
    if (bold && s.substr(p, 2) == "**")
        p += 2;
    char close = 0;
    if (p < s.size() && (s[p] == '.' || s[p] == ')' || s[p] == ':' || s[p] == ']')) {
        close = s[p++];
    } else if (const char wide = WideAt(s, p); wide && wide != WideOpenParen) {
        close = wide;
        p += WidePunctuation[static_cast<size_t>(wide)].size();
    } else if (p + 1 < s.size() && s[p] == ' ' && (s[p + 1] == '-' || static_cast<unsigned char>(s[p + 1]) == 0x96) &&
               (p + 2 == s.size() || s[p + 2] == ' ')) {
        close = '-';
        p += 2;
    }
    const bool round = m.Open == '(' || m.Open == WideOpenParen;
    if ((round && close != ')' && close != WideParen) || (m.Open == '[' && close != ']') ||
        (m.Open == 0 && close == ']'))
        return m;
    if (bold && s.substr(p, 2) == "**")
        p += 2;
    // Chinese and Japanese run the text on after "A、" or "A.".
    if (p < s.size() && !IsSpace(s[p]) && !IsWide(close) && !CjkAt(s, p) && !circled)
        return m; // "e.g.", "s.toUpperCase()", "A.B"
    if (close == 0 && !circled && !IsBlankView(s.substr(p)))
        return m; // a bare letter stands alone on its line
    m.Kind = 'L';
    m.Script = letter.Script;
    m.Lower = letter.Lower;
    m.Letter = static_cast<char>(letter.Index);
    m.Close = close;
    m.Text = static_cast<std::uint32_t>(SkipSpaces(s, p));
    return m;
}

// A choice numbered "1)", "(1)" or "1）" (Kind 'N', Letter 0 for 1). "1." is left to numbered
// questions and the steps of a question's text.
TChoiceMark ParseNumberedChoice(string_view s) {
    TChoiceMark m;
    size_t p = 0;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
        ++p;
    if (p < s.size() && s[p] == '(') {
        m.Open = '(';
        ++p;
    }
    if (p >= s.size() || s[p] < '1' || s[p] > '9' || (p + 1 < s.size() && IsDigit(s[p + 1])))
        return {};
    m.Indent = static_cast<std::uint32_t>(Indent(s));
    const char digit = s[p++];
    if (p < s.size() && s[p] == ')') {
        m.Close = ')';
        ++p;
    } else if (!m.Open && WideAt(s, p) == WideParen) {
        m.Close = WideParen;
        p += WidePunctuation[WideParen].size();
    } else {
        return m;
    }
    if (p < s.size() && !IsSpace(s[p]) && !CjkAt(s, p) && m.Close != WideParen)
        return m;
    m.Kind = 'N';
    m.Letter = static_cast<char>(digit - '1');
    m.Text = static_cast<std::uint32_t>(SkipSpaces(s, p));
    return m;
}

constexpr string_view AnswerQualifiers[] = {"the correct", "correct", "right", "suggested", "best", "final",
                                            "bonne",       "bonnes",  "la bonne", "richtige"};
constexpr string_view AnswerLabels[] = {
    "answers", "answer",   "ans",      "reponses", "reponse",    "respuestas", "respuesta", "respostas",
    "resposta", "risposte", "risposta", "antworten", "antwort",  "loesung",    "losung",    "antwoord",
    "odpowiedz", "odpowied", "svar",    "vastaus",  "cevap",    "jawaban",   "gabarito",   "solution",  "solucion",
    "soluzione", "key",     "correct"};
constexpr string_view AnswerTails[] = {"correctas", "correcta", "correctes", "correcte", "corretas", "correta",
                                       "corrette",  "corretta", "correct",   "key",      "options",  "option",
                                       "choices",   "choice"};

TAnswerMark ParseAnswerLabel(string_view s) {
    TAnswerMark m;
    size_t p = SkipMarkup(s, 0);
    const size_t begin = p;
    size_t end = NativeAnswerLabelAt(s, p);
    if (end) {
        p = end;
    } else {
        {
            const TFirstWord first(s, p);
            static const TWordList qualifiers(AnswerQualifiers), labels(AnswerLabels);
            if (!qualifiers.Starts(first.View()) && !labels.Starts(first.View()))
                return m;
        }
        for (string_view q : AnswerQualifiers)
            if (WordAt(s, p, q, end) && end < s.size() && IsSpace(s[end])) {
                p = SkipSpaces(s, end);
                break;
            }
        bool found = false;
        for (size_t from : {p, begin}) { // "Correct option:": the qualifier is the label itself
            for (string_view label : AnswerLabels)
                if (WordAt(s, from, label, end)) {
                    found = true;
                    break;
                }
            if (found)
                break;
        }
        if (!found)
            return m;
        p = end;
    }
    if (s.substr(p, 3) == "(s)")
        p += 3;
    {
        const size_t t = SkipSpaces(s, p);
        for (string_view tail : AnswerTails)
            if (WordAt(s, t, tail, end)) {
                p = end;
                break;
            }
    }
    const size_t labelEnd = p;
    // What stands between the label and its value.
    p = SkipMarkup(s, p);
    bool separated = false;
    if (p < s.size() && (s[p] == ':' || s[p] == '=' || s[p] == '-' || s[p] == '.' || s[p] == ')' ||
                         static_cast<unsigned char>(s[p]) == 0x96 || static_cast<unsigned char>(s[p]) == 0x97)) {
        separated = true;
        ++p;
    } else if (s.substr(p, 3) == FullWidthColon || s.substr(p, 3) == "\xE2\x80\x93" || s.substr(p, 3) == "\xE2\x80\x94") {
        separated = true;
        p += 3;
    } else if (WordAt(s, p, "is", end) || WordAt(s, p, "est", end) || WordAt(s, p, "es", end)) {
        separated = true;
        p = end;
    }
    p = SkipMarkup(s, p);
    if (!separated && p < s.size()) {
        // Without a separator only letters may follow: "Answer B", not "Answer the question".
        if (labelEnd == p && p < s.size())
            return m;
    }
    m.Kind = 'W';
    m.Value = static_cast<std::uint32_t>(p);
    m.LabelBegin = static_cast<std::uint32_t>(begin);
    m.LabelEnd = static_cast<std::uint32_t>(labelEnd);
    if (!separated && p < s.size())
        m.Kind = 'w'; // unseparated: accepted only with a value of letters alone
    return m;
}

bool IsExplanatory(string_view s) {
    size_t p = SkipMarkup(s, 0);
    if (size_t end = NativeExplanationLabelAt(s, p)) {
        end = SkipMarkup(s, end);
        const char wide = WideAt(s, end);
        return end >= s.size() || s[end] == ':' || wide == WideColon;
    }
    constexpr string_view words[] = {"explanation", "explanations", "explication", "explicacion", "erklarung",
                                     "spiegazione", "reference",    "references",  "section",     "note",
                                     "notes",       "source",       "discussion",  "rationale",   "justification"};
    size_t end = 0;
    static const TWordList list(words);
    if (!list.Starts(TFirstWord(s, p).View()))
        return false;
    for (string_view w : words)
        if (WordAt(s, p, w, end)) {
            end = SkipMarkup(s, end);
            return end >= s.size() || s[end] == ':' || s[end] == '/' || s[end] == '-';
        }
    return false;
}

// A link to a place in the same page alone, bold or not: "**[⬆ Back to Top](#table-of-contents)**".
bool IsAnchorLink(string_view t) {
    while (t.size() >= 4 && ((t.starts_with("**") && t.ends_with("**")) || (t.starts_with("__") && t.ends_with("__"))))
        t = t.substr(2, t.size() - 4);
    if (!t.starts_with("[") || !t.ends_with(")"))
        return false;
    const size_t close = t.find("](#");
    return close != npos && t.find(']') == close && t.find(')') == t.size() - 1;
}

// A line of markup alone: code fences, rules, <details>, <p>, "<summary>Show</summary>", a link
// back to the table of contents.
bool IsDebris(string_view s) {
    const string_view t = TrimView(s);
    if (t.empty())
        return false;
    if (t.starts_with("```") || t.starts_with("~~~") || IsAnchorLink(t))
        return true;
    if (t.size() >= 3 && (t[0] == '-' || t[0] == '*' || t[0] == '_' || t[0] == '=')) {
        bool rule = true;
        for (char c : t)
            rule = rule && (c == t[0] || c == ' ');
        if (rule)
            return true;
    }
    size_t p = 0;
    bool tag = false;
    while (p < t.size()) {
        const size_t e = DressingTagEnd(t, p);
        if (e == npos)
            break;
        tag = true;
        p = SkipSpaces(t, e);
    }
    return tag && p == t.size();
}

TLineInfo Classify(string_view s) {
    TLineInfo info;
    info.Blank = IsBlankView(s);
    if (info.Blank)
        return info;
    info.Choice = ParseChoice(s);
    if (!info.Choice.Kind)
        info.Numbered = ParseNumberedChoice(s);
    info.Answer = ParseAnswerLabel(s);
    if (!info.Answer.Kind && info.Choice.Kind == 'L' && info.Choice.Letter == 0 && !info.Choice.Lower &&
        !info.Choice.Bullet && (info.Choice.Close == '.' || info.Choice.Close == ':')) {
        info.Answer.Kind = 'L';
        info.Answer.Value = info.Choice.Text;
    }
    info.Word = ParseWordStart(s);
    info.Listed = ParseListedStart(s);
    info.Heading = ParseHeading(s, info.HeadingLevel);
    info.Debris = IsDebris(s);
    info.Explanatory = !info.Answer.Kind && IsExplanatory(s);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Answer values: "B", "B, D", "B and D", "BD", "A or B", optionally followed by prose.

struct TAnswerValue {
    bool Letters = false;
    std::string Text;  // the letters as written
    std::string Prose; // what follows them
};

// strict: a value on a line of its own after a bare label; prose must then be set off by
// punctuation ("B. Because ..."), so that "A junior admin ..." is not read as "A".
// script: the alphabet of the choices (TChoiceMark::Script; 0 Latin), whose letters an answer may
// use; AnyScript takes any, where the choices are not known yet.
constexpr int AnyScript = -1;

TAnswerValue ParseAnswerValue(string_view s, size_t p, int choiceCount, bool strict, int script = 0) {
    TAnswerValue v;
    p = SkipMarkup(s, p);
    size_t end = 0;
    for (string_view w : {"option", "options", "choice", "choices", "letter", "opcion", "opcao"})
        if (WordAt(s, p, w, end)) {
            p = SkipSpaces(s, end);
            break;
        }
    while (p < s.size() && (s[p] == '(' || s[p] == '[' || s[p] == '"' || s[p] == '\''))
        ++p;
    const char maxLetter = static_cast<char>('A' + std::clamp(choiceCount > 0 ? choiceCount : 8, 1, 26) - 1);
    auto letterAt = [&](size_t at) {
        if (at >= s.size() || !IsAsciiLetter(s[at]))
            return false;
        const char up = IsUpper(s[at]) ? s[at] : static_cast<char>(s[at] - 'a' + 'A');
        if (up > maxLetter)
            return false;
        return at + 1 >= s.size() || !IsAsciiLetter(s[at + 1]) ||
               false; // a single letter, not the start of a word
    };
    const size_t first = p;
    size_t last = npos;
    // "б", "Б, Г", "③", "イ": the letters of the choices' own alphabet, as Latin letters.
    std::string native;
    for (size_t q = p; script != 0;) {
        const TNativeLetter letter = NativeLetterAt(s, q);
        if (letter.Script == 0 || (script != AnyScript && letter.Script != script) ||
            letter.Index >= maxLetter - 'A' + 1)
            break;
        const size_t after = q + letter.Length;
        // A letter alone, not the start of a word: punctuation, a space or the end follows.
        const bool alone = after >= s.size() || letter.Script == CircledScript || WideAt(s, after) ||
                           (InUtf8() && s.compare(after, FullStop.size(), FullStop) == 0) || WideCommaAt(s, after) ||
                           (static_cast<unsigned char>(s[after]) < 0x80 && !IsAsciiLetter(s[after]) && !IsDigit(s[after]));
        if (!alone)
            break;
        native += native.empty() ? "" : ", ";
        native += static_cast<char>('A' + letter.Index);
        last = after;
        q = after;
        for (;;) {
            if (q < s.size() && (s[q] == ',' || s[q] == ';' || s[q] == '/' || IsSpace(s[q])))
                ++q;
            else if (const size_t comma = WideCommaAt(s, q))
                q += comma;
            else
                break;
        }
    }
    // "BD", "ACE": upper-case letters in rising order, run together.
    std::vector<size_t> accepted; // where the Latin letters of the answer stand
    if (native.empty()) {
        size_t q = p;
        char previous = 0;
        while (q < s.size() && IsUpper(s[q]) && s[q] <= maxLetter && s[q] > previous)
            previous = s[q++];
        if (q - p >= 2 && (q >= s.size() || !IsAsciiLetter(s[q])) &&
            !(q + 1 < s.size() && s[q] == '-' && !IsSpace(s[q + 1])))
            last = q;
    }
    if (last == npos && native.empty() && letterAt(p)) {
        last = p + 1;
        accepted.push_back(p);
        for (;;) {
            size_t q = last;
            for (;;) {
                if (q < s.size() && (s[q] == ',' || s[q] == ';' || s[q] == '/' || s[q] == '&' || s[q] == '+' ||
                                     s[q] == ' ' || s[q] == '\t' || s[q] == ')' || s[q] == '('))
                    ++q;
                else if (const size_t comma = WideCommaAt(s, q))
                    q += comma; // "A、C", "A，C"
                else
                    break;
            }
            size_t w = 0;
            for (string_view joint : {"and", "or", "et", "ou", "y", "o", "und", "oder", "e", "en", "i"})
                if ((q > last) && WordAt(s, q, joint, w) && w < s.size() && IsSpace(s[w])) {
                    q = SkipSpaces(s, w);
                    break;
                }
            // The letters of one answer share their case: "B, a switch ..." is B and prose.
            if (q == last || !letterAt(q) || IsUpper(s[q]) != IsUpper(s[first]))
                break;
            last = q + 1;
            accepted.push_back(q);
        }
    }
    if (last == npos) {
        const string_view rest = TrimMarkupEnd(TrimView(s.substr(std::min(first, s.size()))));
        v.Text = std::string(rest);
        return v;
    }
    // What follows: closing brackets and punctuation, then prose.
    size_t r = last;
    bool punctuated = false;
    for (;;) {
        if (r < s.size() && (s[r] == ')' || s[r] == ']' || s[r] == '.' || s[r] == ':' || s[r] == ',' || s[r] == ';' ||
                             s[r] == '-' || s[r] == '*' || s[r] == '_' || s[r] == '"' || s[r] == '\'' ||
                             static_cast<unsigned char>(s[r]) == 0x96 || static_cast<unsigned char>(s[r]) == 0x97 ||
                             IsSpace(s[r]))) {
            punctuated = punctuated || !IsSpace(s[r]);
            ++r;
        } else if (const char wide = WideAt(s, r); wide && wide != WideOpenParen) {
            punctuated = true;
            r += WidePunctuation[static_cast<size_t>(wide)].size();
        } else if (const size_t comma = WideCommaAt(s, r)) {
            punctuated = true;
            r += comma;
        } else if (InUtf8() && s.compare(r, FullStop.size(), FullStop) == 0) {
            punctuated = true;
            r += FullStop.size();
        } else {
            break;
        }
    }
    const string_view prose = TrimMarkupEnd(TrimView(s.substr(r)));
    if (strict && !prose.empty() && !punctuated)
        return v;
    v.Letters = true;
    if (!native.empty()) {
        v.Text = native;
    } else {
        v.Text = std::string(s.substr(first, last - first));
        // The export letters the choices A, B, C: "b" and "a y c" name them the same way ("B",
        // "A, C"); so do the letters between wide commas ("A、C").
        const bool lower = std::any_of(accepted.begin(), accepted.end(), [&](size_t at) { return !IsUpper(s[at]); });
        if (lower || std::any_of(v.Text.begin(), v.Text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            std::string letters;
            for (const size_t at : accepted)
                letters += (letters.empty() ? "" : ", ") + std::string(1, static_cast<char>(s[at] & ~0x20));
            v.Text = letters;
        }
    }
    v.Prose = std::string(prose);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Blocks: the lines between two question starts.

struct TBlockLine {
    string_view Text;
    const TLineInfo* Info = nullptr; // none for a part of a line (the text after a number)
};

struct TChoiceAt {
    size_t Line = 0;
    size_t Mark = 0; // where the marker starts on the line
    size_t Text = 0;
    bool Checked = false;
};

struct TSeries {
    int Key = 0;
    char Next = 0; // the letter the series waits for
    std::vector<TChoiceAt> Items;
};

struct TBlockParse {
    size_t TextEnd = 0;
    size_t TextCut = npos; // the question text goes on in line TextEnd up to here
    std::vector<TChoiceAt> Choices;
    size_t ChoicesEnd = 0;
    int AnswerLine = -1;
    size_t AfterAnswer = 0;
    TAnswerValue Answer;
    bool HasAnswer = false;
    int ExtraSeries = 0; // further complete series: probably questions run together

    int Quality() const {
        int q = 0;
        if (Choices.size() >= 2 || (!Choices.empty() && Answer.Letters))
            q += 2;
        if (HasAnswer && (Answer.Letters || Answer.Text.empty() || Choices.size() >= 2))
            q += 1;
        return (q == 0 ? -1 : q) - ExtraSeries;
    }
};

struct TDumpHabits {
    bool LetterLabelAnswers = false; // "A. B." after the choices means "Answer: B"
};

// Choices run together on one line after a marker like m, whose text starts at from:
// "A. Runlevel 3 B. Runlevel 4 C. Runlevel 5". They join series.
void AddChoicesOnTheLine(string_view s, size_t j, const TChoiceMark& m, size_t from, TSeries& series) {
    const bool circled = m.Script == CircledScript;
    if (m.Close != '.' && m.Close != ')' && m.Close != ':' && !IsWide(m.Close) && !circled)
        return;
    const std::string open = MarkText(m.Open), close = MarkText(m.Close);
    for (;;) {
        const std::string want = ChoiceLetterText(m.Script, series.Next, m.Lower);
        if (want.empty())
            return;
        size_t found = npos;
        for (size_t q = from + 1; q + want.size() + close.size() <= s.size(); ++q) {
            const size_t after = q + want.size() + close.size();
            if (s.compare(q, want.size(), want) != 0 || s.compare(q + want.size(), close.size(), close) != 0 ||
                (after < s.size() && !IsSpace(s[after]) && !IsWide(m.Close) && !CjkAt(s, after) && !circled))
                continue;
            if (q < open.size() || s.compare(q - open.size(), open.size(), open) != 0)
                continue;
            const size_t mark = q - open.size();
            // Copies out of PDFs glue the next choice to the end of the last one
            // ("capabilitiesC. X11 ..."): an upper-case letter after a lower-case one. Chinese
            // and Japanese need no space before a choice either.
            const bool glued = mark > 0 && ((m.Script == 0 && !m.Lower && !m.Open && s[mark - 1] >= 'a' && s[mark - 1] <= 'z') ||
                                            CjkAt(s, mark, true));
            if (mark == 0 || !(IsSpace(s[mark - 1]) || glued) || IsBlankView(s.substr(from, mark - from)))
                continue;
            found = mark;
            break;
        }
        if (found == npos)
            return;
        const size_t text = SkipSpaces(s, found + open.size() + want.size() + close.size());
        series.Items.push_back({j, found, text, false});
        series.Next = static_cast<char>(series.Next + 1);
        from = text;
    }
}

// Choices that follow the question on its own line, "Which runlevel? A. 3 B. 5 C. 6", when
// no line starts with one: at least two on the line, and three in all unless an answer line
// with letters follows.
bool FindChoicesInText(const std::vector<TBlockLine>& lines, size_t limit, bool answered, TSeries& series,
                       TChoiceMark& mark) {
    for (size_t j = 0; j < limit; ++j) {
        const string_view s = lines[j].Text;
        for (size_t q = 1; q + 1 < s.size(); ++q) {
            const bool open = s[q] == '(' && q + 2 < s.size() && s[q + 2] == ')';
            const size_t letter = open ? q + 1 : q;
            if ((s[letter] != 'A' && s[letter] != 'a') || !IsSpace(s[q - 1]))
                continue;
            const char close = s[letter + 1];
            if ((open ? close != ')' : close != '.' && close != ')') ||
                (letter + 2 < s.size() && !IsSpace(s[letter + 2])))
                continue;
            mark = {};
            mark.Kind = 'L';
            mark.Lower = s[letter] == 'a';
            mark.Open = open ? '(' : 0;
            mark.Close = close;
            mark.Indent = static_cast<std::uint32_t>(Indent(s));
            series = {mark.Key(), 1, {{j, q, SkipSpaces(s, letter + 2), false}}};
            AddChoicesOnTheLine(s, j, mark, series.Items.front().Text, series);
            if (series.Items.size() < 2)
                continue;
            for (size_t k = j + 1; k < limit; ++k) {
                const TLineInfo* info = lines[k].Info;
                if (info && info->Choice.Kind == 'L' && info->Choice.Key() == mark.Key() &&
                    info->Choice.Letter == series.Next) {
                    series.Items.push_back({k, 0, info->Choice.Text, false});
                    series.Next = static_cast<char>(series.Next + 1);
                    AddChoicesOnTheLine(lines[k].Text, k, info->Choice, info->Choice.Text, series);
                }
            }
            if (series.Items.size() < (answered ? 2u : 3u))
                continue;
            return true;
        }
    }
    return false;
}

// Scans the choice markers of lines [from, to) for series A, B, C... in one style each, with
// choices run together on one line split apart.
std::vector<TSeries> FindSeries(const std::vector<TBlockLine>& lines, size_t from, size_t to) {
    std::vector<TSeries> open, done;
    TSeries tasks;
    tasks.Key = -1;
    for (size_t j = from; j < to; ++j) {
        const TLineInfo* info = lines[j].Info;
        if (!info || info->Choice.Kind == 0)
            continue;
        const TChoiceMark& m = info->Choice;
        if (m.Kind == 'T') {
            tasks.Items.push_back({j, 0, m.Text, m.Checked});
            continue;
        }
        const int key = m.Key();
        auto it = std::find_if(open.begin(), open.end(), [&](const TSeries& s) { return s.Key == key; });
        if (m.Letter == 0) {
            if (it != open.end()) {
                done.push_back(std::move(*it));
                open.erase(it);
            }
            open.push_back({key, 0, {}});
            it = open.end() - 1;
        } else if (it == open.end() || it->Next != m.Letter) {
            continue;
        }
        it->Items.push_back({j, 0, m.Text, m.Checked});
        it->Next = static_cast<char>(m.Letter + 1);
        AddChoicesOnTheLine(lines[j].Text, j, m, m.Text, *it);
    }
    for (TSeries& s : open)
        done.push_back(std::move(s));
    if (!tasks.Items.empty())
        done.push_back(std::move(tasks));
    return done;
}

bool AnswerWithLetters(const std::vector<TBlockLine>& lines, size_t j, int choiceCount) {
    const TLineInfo* info = lines[j].Info;
    if (!info || !info->Answer.Kind)
        return false;
    const TAnswerValue v = ParseAnswerValue(lines[j].Text, info->Answer.Value, choiceCount, false, AnyScript);
    return v.Letters || v.Text.empty();
}

// The answer of a label with nothing after it may stand on the next line, alone or with its
// own label ("<summary>Answer</summary>" then "Correct answer: B").
void TakeAnswerAt(const std::vector<TBlockLine>& lines, size_t j, int choiceCount, int script, TBlockParse& parse) {
    const TLineInfo& info = *lines[j].Info;
    parse.AnswerLine = static_cast<int>(j);
    parse.AfterAnswer = j + 1;
    parse.HasAnswer = true;
    parse.Answer = ParseAnswerValue(lines[j].Text, info.Answer.Value, choiceCount, false, script);
    if (!parse.Answer.Text.empty())
        return;
    size_t k = j + 1;
    while (k < lines.size() && (IsBlankView(lines[k].Text) || (lines[k].Info && lines[k].Info->Debris)))
        ++k;
    if (k >= lines.size() || !lines[k].Info)
        return;
    const TLineInfo& next = *lines[k].Info;
    TAnswerValue v;
    if (next.Answer.Kind == 'W')
        v = ParseAnswerValue(lines[k].Text, next.Answer.Value, choiceCount, false, script);
    else if (!next.Word.Found && !next.Listed.Found)
        v = ParseAnswerValue(lines[k].Text, 0, choiceCount, true, script);
    if (v.Letters || (next.Answer.Kind == 'W' && !v.Text.empty())) {
        parse.Answer = v;
        parse.AfterAnswer = k + 1;
    }
}

bool IsAnswerLine(const TLineInfo* info, const std::vector<TBlockLine>& lines, size_t j, int choiceCount,
                  const TChoiceMark* series, const TDumpHabits& habits) {
    if (!info || !info->Answer.Kind)
        return false;
    const TAnswerValue v =
        ParseAnswerValue(lines[j].Text, info->Answer.Value, choiceCount, false, series ? series->Script : 0);
    switch (info->Answer.Kind) {
    case 'W':
        return true;
    case 'w':
        return v.Letters && v.Prose.empty();
    case 'L':
        // "A. B." is the answer where the choices wear another marker, or where the dump
        // writes its answers so; after choices of the same marker only letters alone count.
        if (!v.Letters)
            return habits.LetterLabelAnswers && series && series->Key() != info->Choice.Key();
        if (series)
            return series->Key() != info->Choice.Key() || v.Prose.empty() || habits.LetterLabelAnswers;
        return habits.LetterLabelAnswers;
    default:
        return false;
    }
}

// The choices numbered 1), 2), 3)... among lines [from, to), in one marker style: the longest series.
TSeries FindNumberedSeries(const std::vector<TBlockLine>& lines, size_t from, size_t to) {
    TSeries best, current;
    for (size_t j = from; j < to; ++j) {
        const TLineInfo* info = lines[j].Info;
        if (!info || info->Numbered.Kind != 'N')
            continue;
        const TChoiceMark& m = info->Numbered;
        if (m.Letter == 0) {
            if (current.Items.size() > best.Items.size())
                best = std::move(current);
            current = {m.Key(), 0, {}};
        } else if (current.Items.empty() || current.Key != m.Key() || current.Next != m.Letter) {
            continue;
        }
        current.Items.push_back({j, 0, m.Text, false});
        current.Next = static_cast<char>(m.Letter + 1);
    }
    return current.Items.size() > best.Items.size() ? current : best;
}

// "2", "1, 3": the answer to numbered choices, as letters ("B", "A, C");
// empty when the text is anything else or names no choice.
// The digits rise, as the choices they name do: "2, 1, 3" is an order, "1.5" a number.
std::string DigitsAsLetters(string_view text, size_t choices) {
    std::string letters;
    char previous = '0';
    size_t p = SkipSpaces(text, 0);
    while (p < text.size()) {
        if (text[p] <= previous || text[p] > '9' || static_cast<size_t>(text[p] - '0') > choices ||
            (p + 1 < text.size() && IsDigit(text[p + 1])))
            return {};
        previous = text[p];
        letters += (letters.empty() ? "" : ", ") + std::string(1, static_cast<char>('A' + (text[p] - '1')));
        ++p;
        if (p < text.size() && (text[p] == ')' || text[p] == '.') && SkipSpaces(text, p + 1) == text.size())
            break; // "2)", "2." at the end
        while (p < text.size() && (text[p] == ',' || text[p] == ';' || IsSpace(text[p])))
            ++p;
    }
    return letters;
}

TBlockParse ParseBlockWith(const std::vector<TBlockLine>& lines, const TDumpHabits& habits, const TSeries* numbered);

// The question's parts. Choices numbered 1), 2)... count only where no letter marks any and
// the answer names them by number.
TBlockParse ParseBlock(const std::vector<TBlockLine>& lines, const TDumpHabits& habits) {
    TBlockParse parse = ParseBlockWith(lines, habits, nullptr);
    if (!parse.Choices.empty() || !parse.HasAnswer || parse.Answer.Letters)
        return parse;
    // The choices stand before the answer; a numbered list after it is the explanation's.
    size_t answer = 1;
    while (answer < lines.size() && !(lines[answer].Info && lines[answer].Info->Answer.Labelled()))
        ++answer;
    const TSeries numbered = FindNumberedSeries(lines, 1, answer);
    if (numbered.Items.size() < 2 || DigitsAsLetters(parse.Answer.Text, numbered.Items.size()).empty())
        return parse;
    TBlockParse byNumber = ParseBlockWith(lines, habits, &numbered);
    const std::string letters = DigitsAsLetters(byNumber.Answer.Text, byNumber.Choices.size());
    if (byNumber.Choices.size() < 2 || letters.empty())
        return parse;
    byNumber.Answer.Letters = true;
    byNumber.Answer.Text = letters;
    return byNumber;
}

TBlockParse ParseBlockWith(const std::vector<TBlockLine>& lines, const TDumpHabits& habits, const TSeries* numbered) {
    TBlockParse parse;
    const size_t n = lines.size();
    // An answer line with letters closes the choices; series after it are the explanation's.
    size_t limit = n;
    for (size_t j = 1; j < n; ++j) {
        const TLineInfo* info = lines[j].Info;
        if (info && info->Answer.Kind == 'W' && AnswerWithLetters(lines, j, 0)) {
            limit = j;
            break;
        }
    }
    std::vector<TSeries> all = numbered ? std::vector<TSeries>{} : FindSeries(lines, 1, limit);
    const TSeries* best = numbered;
    for (const TSeries& s : all) {
        const size_t need = s.Key == -1 ? 1 : 2;
        if (s.Items.size() < need)
            continue;
        if (!best || s.Items.size() > best->Items.size())
            best = &s;
    }
    for (const TSeries& s : all)
        if (&s != best && s.Key != -1 && s.Items.size() >= 3 && best && s.Key == best->Key)
            ++parse.ExtraSeries;
    TSeries inTextSeries;
    TChoiceMark inTextMark;
    if (!best && FindChoicesInText(lines, limit, limit < n, inTextSeries, inTextMark))
        best = &inTextSeries;
    if (numbered)
        limit = n; // the answer by number is no answer with letters: it does not end the choices

    const TChoiceMark* marker = nullptr;
    size_t answerFrom = 1;
    if (best) {
        parse.Choices = best->Items;
        parse.TextEnd = best->Items.front().Line;
        if (best->Items.front().Mark > 0)
            parse.TextCut = best->Items.front().Mark;
        marker = best == &inTextSeries ? &inTextMark
                 : numbered          ? &lines[best->Items.front().Line].Info->Numbered
                                     : &lines[best->Items.front().Line].Info->Choice;
        // The last choice runs on over its continuation lines: lines that follow it directly,
        // or indented under it after a blank line.
        size_t j = best->Items.back().Line + 1;
        while (j < limit) {
            const TLineInfo* info = lines[j].Info;
            if (IsBlankView(lines[j].Text) || (info && info->Debris)) {
                size_t k = j;
                while (k < limit && (IsBlankView(lines[k].Text) || (lines[k].Info && lines[k].Info->Debris)))
                    ++k;
                if (k < limit && lines[k].Info && Indent(lines[k].Text) > marker->Indent &&
                    !lines[k].Info->Answer.Kind && !lines[k].Info->Explanatory &&
                    !lines[k].Info->HeadingLevel) {
                    j = k;
                    continue;
                }
                break;
            }
            if (!info || info->Answer.Kind || info->Explanatory || info->HeadingLevel)
                break;
            ++j;
        }
        parse.ChoicesEnd = j;
        answerFrom = j;
    }
    const int choiceCount = static_cast<int>(parse.Choices.size());
    if (limit < n) {
        TakeAnswerAt(lines, limit, choiceCount, marker ? marker->Script : 0, parse);
    } else {
        for (size_t j = answerFrom; j < n; ++j)
            if (IsAnswerLine(lines[j].Info, lines, j, choiceCount, marker, habits)) {
                TakeAnswerAt(lines, j, choiceCount, marker ? marker->Script : 0, parse);
                break;
            }
    }
    if (!best)
        parse.TextEnd = parse.AnswerLine >= 0 ? static_cast<size_t>(parse.AnswerLine) : n;
    if (best && (!parse.HasAnswer || (parse.Answer.Text.empty() && !parse.Answer.Letters))) {
        // Task lists: the ticked boxes are the answer; so are starred letters ("*B.").
        std::string letters;
        for (size_t k = 0; k < best->Items.size(); ++k)
            if (best->Items[k].Checked) {
                if (!letters.empty())
                    letters += ", ";
                letters += static_cast<char>('A' + k);
            }
        if (!letters.empty()) {
            parse.Answer = {};
            parse.Answer.Letters = true;
            parse.Answer.Text = letters;
            parse.HasAnswer = true;
            if (parse.AnswerLine < 0)
                parse.AfterAnswer = parse.ChoicesEnd;
        }
    }
    if (!best)
        parse.ChoicesEnd = parse.TextEnd;
    if (parse.AnswerLine < 0 && parse.AfterAnswer < parse.ChoicesEnd)
        parse.AfterAnswer = parse.ChoicesEnd;
    return parse;
}

// ---------------------------------------------------------------------------------------------
// Question starts.

// Unnumbered: questions known only by their choices and answers (Moodle's Aiken files), tried
// when no number or heading starts any.
enum class TCandidateKind { User, Word, Listed, Heading, Unnumbered };
constexpr double NoStart = -1e9; // the score of a candidate that starts no question

struct TCandidate {
    TCandidateKind Kind = TCandidateKind::Word;
    int Param = 0;       // the user format's index, the heading level, the list's closing character
    std::string Pattern; // as a regular expression
};

struct TStart {
    size_t Line = 0;
    size_t Begin = 0; // where the number's text starts on the line (text before it stays behind)
    size_t Rest = 0;  // where the question's own text starts
    int Number = -1;
};

int FirstNumber(string_view s) {
    for (size_t p = 0; p < s.size(); ++p)
        if (IsDigit(s[p])) {
            int v = 0;
            while (p < s.size() && IsDigit(s[p]) && v < 100000)
                v = v * 10 + (s[p++] - '0');
            return v;
        }
    return -1;
}

bool OnlyMarkup(string_view s) {
    return SkipMarkup(s, 0) >= s.size();
}

class TRecognizer {
public:
    TRecognizer(TStrings& lines, const TFormatterSettings& settings, TRegExpr& regExpr)
        : FSource(lines), FSettings(settings), FRegExpr(regExpr) {}

    TRecognisedDump Run();

private:
    void RemovePageDebris();
    void TakeAnswerKey();
    std::vector<TCandidate> Candidates() const;
    std::vector<TStart> Starts(const TCandidate& candidate, size_t from, size_t to);
    std::vector<TStart> UserStarts(const std::string& pattern, size_t from, size_t to);
    std::vector<TStart> UnnumberedStarts(size_t from, size_t to) const;
    void KeepNumberChain(std::vector<TStart>& starts, size_t to);
    std::vector<TBlockLine> Block(const std::vector<TStart>& starts, size_t k, size_t to) const;
    double Score(const TCandidate& candidate);
    // Takes the block's whole lines over from the source: nothing may look at them afterwards.
    TRecognisedQuestion Build(const std::vector<TBlockLine>& block, const TBlockParse& parse);
    std::string DescribeStyle(const TCandidate& candidate, const std::vector<TStart>& starts,
                              const std::vector<TBlockParse>& parses,
                              const std::vector<std::vector<TBlockLine>>& blocks) const;

    TStrings& FSource; // its lines move into the questions' blocks at the end
    const TFormatterSettings& FSettings;
    TRegExpr& FRegExpr;
    std::vector<std::string*> FLines; // the source without page debris and answer key
    std::vector<TLineInfo> FInfo;
    TDumpHabits FHabits;
    struct TKeyEntry {
        int Number;
        std::string Letters;
        TStrings Prose;
    };
    std::vector<TKeyEntry> FKey;
    std::vector<std::pair<size_t, size_t>> FSample; // line ranges the candidates are scored on
    std::vector<char> FCleaned; // lines the question's own cleaning takes away
    void MarkCleanedLines(size_t from);
};

// What a question's cleaning removes from its block before the split: page numbers and the
// user's running titles, as the settings ask.
void TRecognizer::MarkCleanedLines(size_t from) {
    FCleaned.assign(FLines.size(), 0);
    std::string pattern = FSettings.UseRegexToRemovePageNumbers ? FSettings.PageNumberRegexMask
                                                                 : DefaultPageNumberRegexMask;
    if (FSettings.RemovePageNumbers) {
        try {
            TExamRoutines::IsMatch(FRegExpr, pattern, std::string());
        } catch (const ERegExpr&) {
            pattern = DefaultPageNumberRegexMask;
        }
    }
    if (FSettings.RemovePageNumbers)
        FRegExpr.SetExpression(pattern);
    for (size_t i = from; i < FLines.size(); ++i) {
        if (FInfo[i].Blank)
            continue;
        if ((FSettings.RemovePageNumbers && FRegExpr.Exec(*FLines[i])) ||
            (FSettings.RemoveRunningTitles && IsRunningTitle((*FLines[i]), FSettings.RunningTitles)))
            FCleaned[i] = 1;
    }
}

// Lines that repeat at page breaks: running titles, footers with page numbers, watermarks.
void TRecognizer::RemovePageDebris() {
    const size_t n = FSource.size();
    std::vector<TLineInfo> info(n);
    for (size_t i = 0; i < n; ++i)
        info[i] = Classify(FSource[i]);
    std::vector<char> drop(n, 0);

    // Footers: "Page 4", "Page 4 of 20", "3 of 20", "3 / 20", "- 3 -".
    auto isFooter = [](string_view t) {
        if (!IsDigit(t[0]) && t[0] != '-') {
            constexpr string_view pageWords[] = {"page", "pages", "pg", "seite", "pagina", "strona", "sayfa", "p"};
            const TFirstWord first(t, 0);
            static const TWordList list(pageWords);
            if (!list.Starts(first.View()) || (first.View() == "p" && !t.starts_with("p.")))
                return false;
        }
        size_t p = 0, end = 0;
        for (string_view w : {"page", "pages", "pg", "seite", "pagina", "strona", "sayfa", "p."})
            if (WordAt(t, 0, w, end) || (w == "p." && t.starts_with("p."))) {
                p = SkipSpaces(t, w == "p." ? 2 : end);
                break;
            }
        const bool labelled = p > 0;
        if (!labelled && t.size() > 1 && t[0] == '-')
            p = SkipSpaces(t, 1);
        if (ParseNumber(t, p) < 0)
            return false;
        p = SkipSpaces(t, p);
        if (p == t.size())
            return labelled;
        if (t[p] == '-' && !labelled)
            return SkipSpaces(t, p + 1) == t.size();
        size_t of = 0;
        if (t[p] == '/')
            of = p + 1;
        else
            for (string_view w : {"of", "de", "von", "sur", "di", "z", "van"})
                if (WordAt(t, p, w, of))
                    break;
        if (of == 0)
            return false;
        p = SkipSpaces(t, of);
        return ParseNumber(t, p) >= 0 && SkipSpaces(t, p) == t.size();
    };
    auto isWatermark = [](string_view t) {
        if (t.size() < 16)
            return false;
        bool digit = false, letter = false;
        for (char c : t) {
            if (IsDigit(c))
                digit = true;
            else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                letter = true;
            else
                return false;
        }
        return digit && letter;
    };
    std::vector<size_t> footers, marks;
    for (size_t i = 0; i < n; ++i) {
        const string_view t = TrimView(FSource[i]);
        if (t.empty())
            continue;
        if (isFooter(t))
            footers.push_back(i);
        else if (isWatermark(t))
            marks.push_back(i);
    }
    for (const auto* list : {&footers, &marks})
        if (list->size() >= 2)
            for (size_t i : *list)
                drop[i] = 1;

    // Running titles: the same line (numbers aside) at least three times, far apart, that is
    // neither structure (a question start, a choice, a label, a heading) nor a prompt.
    auto isStart = [&](size_t i) { return info[i].Word.Found || info[i].Listed.Found || info[i].HeadingLevel; };
    // Lines by the hash of their key; equal hashes are taken as equal lines (a running title
    // is removed only when at least three agree).
    std::vector<std::pair<std::uint64_t, size_t>> seen;
    std::string key;
    for (size_t i = 0; i < n; ++i) {
        const TLineInfo& li = info[i];
        if (li.Blank || drop[i] || li.Choice.Kind || li.Answer.Kind || isStart(i) || li.Explanatory)
            continue;
        const string_view line = FSource[i];
        if (Indent(line) > 3)
            continue;
        const string_view t = TrimView(line);
        if (t.size() < 8 || t.size() > 120 || t.back() == '?' || t.back() == ':')
            continue;
        // The key leaves out the page number and its words, so that "Exam Guide 3 of 20" and
        // "Exam Guide" count as one title.
        key.clear();
        int groups = 0, words = 1;
        bool letters = false, lower = false, edge = false;
        for (size_t k = 0; k < t.size();) {
            if (IsDigit(t[k])) {
                ++groups;
                edge = edge || k == 0;
                while (k < t.size() && IsDigit(t[k]))
                    ++k;
                edge = edge || k == t.size();
                continue;
            }
            const size_t run = k;
            for (; k < t.size() && !IsDigit(t[k]); ++k) {
                letters = letters || IsAsciiLetter(t[k]);
                lower = lower || (t[k] >= 'a' && t[k] <= 'z');
                if (t[k] == ' ' && k > 0 && t[k - 1] != ' ')
                    ++words;
            }
            key.append(t.substr(run, k - run));
        }
        if (!letters || words < 2 || groups > 2 || (groups > 0 && !edge))
            continue;
        for (string_view pageWord : {" of ", " / ", "Page ", "page ", " - "}) {
            for (size_t at = key.find(pageWord); at != std::string::npos; at = key.find(pageWord))
                key.replace(at, pageWord.size(), " ");
        }
        while (!key.empty() && (key.back() == '-' || key.back() == '/' || key.back() == ' '))
            key.pop_back();
        const string_view trimmed = TrimView(key);
        if (!lower && words <= 3)
            continue; // "DRAG DROP", "SIMULATION": the question's type, not a title
        seen.emplace_back(std::hash<string_view>{}(trimmed), i);
    }
    std::sort(seen.begin(), seen.end());
    auto nextFilled = [&](size_t i) {
        for (size_t k = i + 1; k < n; ++k)
            if (!info[k].Blank)
                return k;
        return n;
    };
    auto previousFilled = [&](size_t i) {
        for (size_t k = i; k-- > 0;)
            if (!info[k].Blank)
                return k;
        return n;
    };
    // A title above the first question is the dump's own: it stays in the description.
    size_t firstStart = 0;
    while (firstStart < n && !(info[firstStart].Word.Found || info[firstStart].Listed.Found))
        ++firstStart;
    std::vector<size_t> where;
    for (size_t a = 0, b = 0; a < seen.size(); a = b) {
        while (b < seen.size() && seen[b].first == seen[a].first)
            ++b;
        if (b - a < 3 || seen[b - 1].second - seen[a].second < 10)
            continue;
        where.clear();
        for (size_t k = a; k < b; ++k)
            if (seen[k].second >= firstStart)
                where.push_back(seen[k].second);
        // A title stands between ever other lines; a question that the dump holds twice
        // brings its neighbours along.
        size_t structural = 0;
        std::vector<std::uint64_t> before, after;
        auto hashOf = [&](size_t k) { return k < n ? std::hash<string_view>{}(TrimView(FSource[k])) : 0; };
        for (size_t i : where) {
            const size_t next = nextFilled(i), previous = previousFilled(i);
            if ((next < n && info[next].Choice.Kind && info[next].Choice.Letter == 0) ||
                (previous < n && isStart(previous)))
                ++structural;
            before.push_back(hashOf(previous));
            after.push_back(hashOf(next));
        }
        auto distinct = [](std::vector<std::uint64_t>& v) {
            std::sort(v.begin(), v.end());
            return static_cast<size_t>(std::unique(v.begin(), v.end()) - v.begin());
        };
        if (distinct(before) * 3 < where.size() * 2 || distinct(after) * 3 < where.size() * 2)
            continue;
        if (structural * 2 >= where.size())
            continue; // a prompt or an instruction that the questions share
        for (size_t i : where)
            drop[i] = 1;
    }
    FLines.reserve(n);
    FInfo = std::move(info);
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (!drop[i]) {
            FLines.push_back(&FSource[i]);
            if (kept != i)
                FInfo[kept] = FInfo[i];
            ++kept;
        }
    FInfo.resize(kept);
}

// An answer key at the end of the dump: "1. A", "2) B, D", "3 - C", "**4. Answer: A** - because".
void TRecognizer::TakeAnswerKey() {
    struct TEntry {
        size_t Line;
        int Number;
        TAnswerValue Value;
    };
    auto parseEntry = [](string_view s, TEntry& e) {
        size_t p = SkipMarkup(s, 0);
        // "Answers: 1-a 2-b 3-a", "Key: 1-A, 2-B"
        if (p < s.size() && !IsDigit(s[p])) {
            const TAnswerMark label = ParseAnswerLabel(s);
            if (label.Kind != 'W')
                return false;
            p = label.Value;
        }
        const int number = ParseNumber(s, p);
        if (number < 0)
            return false;
        p = SkipSpaces(s, p);
        if (p < s.size() && (s[p] == '.' || s[p] == ')' || s[p] == ':' || s[p] == '-' || s[p] == '|'))
            ++p;
        p = SkipMarkup(s, p);
        const TAnswerMark label = ParseAnswerLabel(s.substr(p));
        if (label.Kind == 'W')
            p += label.Value;
        e.Number = number;
        e.Value = ParseAnswerValue(s, p, 0, true);
        if (!e.Value.Letters) {
            // Entries in a row, set apart by blanks only: "1-a  2-b  3-a".
            const TAnswerValue loose = ParseAnswerValue(s, p, 0, false);
            if (loose.Letters && !loose.Prose.empty() && IsDigit(loose.Prose.front()))
                e.Value = loose;
        }
        return e.Value.Letters;
    };
    const size_t n = FLines.size();
    std::vector<TEntry> entries;
    size_t i = n;
    size_t gap = 0; // lines since the last entry, going up
    while (i-- > 0) {
        if (FInfo[i].Blank)
            continue;
        TEntry e{i, 0, {}};
        if (parseEntry((*FLines[i]), e)) {
            // Several entries on one line: "1-A  2-C  3-B", "1. A, 2. C".
            std::vector<TEntry> row{e};
            const string_view line = *FLines[i];
            while (!row.back().Value.Prose.empty()) {
                TEntry next{i, 0, {}};
                const size_t at = line.rfind(row.back().Value.Prose);
                if (at == npos || !parseEntry(line.substr(at), next) ||
                    next.Number <= row.back().Number)
                    break;
                row.back().Value.Prose.clear();
                row.push_back(next);
            }
            if (row.size() > 1 && !row.back().Value.Prose.empty())
                row.resize(1); // prose after them: not a row of entries after all
            if (!entries.empty() && row.back().Number >= entries.back().Number)
                break;
            entries.insert(entries.end(), row.rbegin(), row.rend());
            gap = 0;
            continue;
        }
        if (entries.empty() ? ++gap > 3 : ++gap > 6)
            break;
    }
    if (entries.size() < 3)
        return;
    std::reverse(entries.begin(), entries.end());
    size_t first = entries.front().Line;
    // The key's heading goes with it: "Answers", "Answer Key", "## Solutions".
    for (size_t k = first; k-- > 0;) {
        if (FInfo[k].Blank)
            continue;
        const string_view t = TrimView((*FLines[k]));
        const size_t p = SkipMarkup(t, 0);
        size_t end = 0;
        for (string_view w : {"answer key", "answers", "answer", "key", "solutions", "reponses", "respuestas",
                              "losungen", "gabarito", "correct answers"})
            if (WordAt(t, p, w, end) && t.size() < 40) {
                first = k;
                break;
            }
        break;
    }
    for (size_t k = 0; k < entries.size(); ++k) {
        TKeyEntry key{entries[k].Number, entries[k].Value.Text, {}};
        if (!entries[k].Value.Prose.empty())
            key.Prose.push_back(entries[k].Value.Prose);
        const size_t end = k + 1 < entries.size() ? entries[k + 1].Line : n;
        for (size_t j = entries[k].Line + 1; j < end; ++j)
            key.Prose.push_back((*FLines[j]));
        FKey.push_back(std::move(key));
    }
    FLines.resize(first);
    FInfo.resize(first);
}

std::vector<TCandidate> TRecognizer::Candidates() const {
    std::vector<TCandidate> list;
    if (!FSettings.AutoSelectQNFormat) {
        // The user chose the format: it alone marks the questions.
        const auto index = static_cast<size_t>(std::max(0, FSettings.SelectedQuestionNumberFormatIndex));
        if (index < FSettings.QuestionNumberFormats.size())
            list.push_back({TCandidateKind::User, static_cast<int>(index), {}});
        return list;
    }
    for (size_t k = 0; k < FSettings.QuestionNumberFormats.size(); ++k)
        if (!FSettings.QuestionNumberFormats[k].empty())
            list.push_back({TCandidateKind::User, static_cast<int>(k), {}});
    list.push_back({TCandidateKind::Word, 0, R"(^\W*(?:Question|Q)\W*\d+)"});
    for (char close : {'.', ')', ':', '-'})
        list.push_back({TCandidateKind::Listed, close,
                        std::string(R"(^\d+ ?)") + (close == '.' || close == ')' ? "\\" : "") + close});
    for (int level = 1; level <= 6; ++level)
        list.push_back({TCandidateKind::Heading, level, "^#{" + std::to_string(level) + "} "});
    return list;
}

std::vector<TStart> TRecognizer::UserStarts(const std::string& format, size_t from, size_t to) {
    const std::string pattern =
        TExamRoutines::HasNumberMask(format) ? TExamRoutines::MaskToRegExpr(format) : format;
    std::vector<TStart> starts;
    FRegExpr.SetExpression(pattern);
    for (size_t i = from; i < to; ++i) {
        const std::string& line = (*FLines[i]);
        if (FInfo[i].Blank || !FRegExpr.Exec(line))
            continue;
        // Only the first match of a line starts a question here; the classic scan's marking
        // splits at every one, which real dumps never need.
        const auto begin = static_cast<size_t>(FRegExpr.MatchPos(0) - 1);
        const size_t end = begin + static_cast<size_t>(FRegExpr.MatchLen(0));
        if (end == begin)
            continue;
        // The separator after the number is no part of the question: "Question 1 : Quel ...".
        size_t rest = SkipCount(line, end);
        while (rest < line.size() && (line[rest] == '*' || line[rest] == '_' || line[rest] == ':' ||
                                      line[rest] == '.' || line[rest] == ')' || line[rest] == ']' ||
                                      line[rest] == '-' || IsSpace(line[rest])))
            ++rest;
        starts.push_back({i, OnlyMarkup(string_view(line).substr(0, begin)) ? 0 : begin, rest,
                          FirstNumber(string_view(line).substr(begin, end - begin))});
    }
    return starts;
}

// Numbered lines also number lists inside questions: keep the chain of numbers that rises
// through the dump, preferring starts whose blocks look like questions.
void TRecognizer::KeepNumberChain(std::vector<TStart>& starts, size_t to) {
    const size_t n = starts.size();
    if (n < 3)
        return;
    size_t ones = 0;
    for (const TStart& s : starts)
        ones += s.Number == 1;
    if (ones * 5 >= n * 3) {
        // Markdown numbers every item "1.": the numbers say nothing; keep the outermost ones.
        size_t least = SIZE_MAX;
        for (const TStart& s : starts)
            least = std::min(least, Indent((*FLines[s.Line])));
        std::erase_if(starts, [&](const TStart& s) { return Indent((*FLines[s.Line])) > least; });
        return;
    }
    std::vector<double> weight(n), best(n);
    std::vector<long> from(n, -1);
    for (size_t k = 0; k < n; ++k)
        weight[k] = ParseBlock(Block(starts, k, to), FHabits).Quality() + 0.75;
    size_t top = 0;
    for (size_t k = 0; k < n; ++k) {
        best[k] = weight[k];
        for (size_t j = k > 64 ? k - 64 : 0; j < k; ++j) {
            const int a = starts[j].Number, b = starts[k].Number;
            double step;
            if (b == a + 1)
                step = 1;
            else if (b > a && b <= a + 10)
                step = 0;
            else if (b <= 2 && a >= 3)
                step = -3; // numbering starts again: a new part of the dump
            else
                continue;
            if (best[j] + step + weight[k] > best[k]) {
                best[k] = best[j] + step + weight[k];
                from[k] = static_cast<long>(j);
            }
        }
        if (best[k] > best[top])
            top = k;
    }
    std::vector<TStart> chain;
    for (long k = static_cast<long>(top); k >= 0; k = from[static_cast<size_t>(k)])
        chain.push_back(starts[static_cast<size_t>(k)]);
    std::reverse(chain.begin(), chain.end());
    starts = std::move(chain);
}

std::vector<TStart> TRecognizer::Starts(const TCandidate& candidate, size_t from, size_t to) {
    std::vector<TStart> starts;
    switch (candidate.Kind) {
    case TCandidateKind::User:
        return UserStarts(FSettings.QuestionNumberFormats[static_cast<size_t>(candidate.Param)], from, to);
    case TCandidateKind::Word:
        for (size_t i = from; i < to; ++i)
            if (FInfo[i].Word.Found)
                starts.push_back({i, 0, FInfo[i].Word.Rest, FInfo[i].Word.Number});
        return starts;
    case TCandidateKind::Listed:
        for (size_t i = from; i < to; ++i)
            if (FInfo[i].Listed.Found && FInfo[i].Listed.Close == candidate.Param)
                starts.push_back({i, 0, FInfo[i].Listed.Rest, FInfo[i].Listed.Number});
        KeepNumberChain(starts, to);
        return starts;
    case TCandidateKind::Heading:
        for (size_t i = from; i < to; ++i)
            if (FInfo[i].HeadingLevel == candidate.Param)
                starts.push_back({i, 0, FInfo[i].Heading.Rest, FInfo[i].Heading.Number});
        return starts;
    case TCandidateKind::Unnumbered:
        return UnnumberedStarts(from, to);
    }
    return starts;
}

// Each question is the paragraph in front of its choice "A." (the one before that when a blank
// line parts the two), never reaching back over the last question's answer: what follows an
// answer up to there is that question's explanation.
std::vector<TStart> TRecognizer::UnnumberedStarts(size_t from, size_t to) const {
    std::vector<TStart> starts;
    size_t after = from; // the first line the next question may take
    for (size_t i = from; i < to; ++i) {
        const TLineInfo& info = FInfo[i];
        if (info.Answer.Labelled()) {
            if (!starts.empty())
                after = i + 1;
            continue;
        }
        if (info.Choice.Kind != 'L' || info.Choice.Letter != 0)
            continue;
        // The paragraph above the choice, over the blank lines that may part the two.
        size_t end = i;
        while (end > after && FInfo[end - 1].Blank)
            --end;
        size_t start = end;
        while (start > after && !FInfo[start - 1].Blank)
            --start;
        if (start == end || (!starts.empty() && start <= starts.back().Line))
            continue;
        starts.push_back({start, 0, 0, -1});
    }
    return starts;
}

// The lines of question k: the text after its number, the lines up to the next start, and
// the text in front of the next start's number when there is any.
std::vector<TBlockLine> TRecognizer::Block(const std::vector<TStart>& starts, size_t k, size_t to) const {
    std::vector<TBlockLine> block;
    const TStart& s = starts[k];
    const size_t end = k + 1 < starts.size() ? starts[k + 1].Line : to;
    const string_view first = (*FLines[s.Line]);
    block.push_back({first.substr(std::min(s.Rest, first.size())), nullptr});
    for (size_t i = s.Line + 1; i < end; ++i)
        if (FCleaned.empty() || !FCleaned[i])
            block.push_back({(*FLines[i]), &FInfo[i]});
    if (k + 1 < starts.size() && starts[k + 1].Begin > 0)
        block.push_back({string_view((*FLines[end])).substr(0, starts[k + 1].Begin), nullptr});
    return block;
}

double TRecognizer::Score(const TCandidate& candidate) {
    double score = 0;
    size_t count = 0;
    for (const auto& [from, to] : FSample) {
        const std::vector<TStart> starts = Starts(candidate, from, to);
        count += starts.size();
        for (size_t k = 0; k < starts.size(); ++k) {
            score += ParseBlock(Block(starts, k, to), FHabits).Quality();
            if (starts[k].Begin > 0)
                score -= 0.5; // text in front of the number: it leaves debris behind
        }
    }
    return count == 0 ? NoStart : score;
}

TRecognisedQuestion TRecognizer::Build(const std::vector<TBlockLine>& block, const TBlockParse& parse) {
    TRecognisedQuestion q;
    auto keep = [](const TBlockLine& line) { return !(line.Info && line.Info->Debris); };
    auto trimBold = [](string_view s) {
        // An opening "**" went with the number or marker: take its partner off the end.
        const string_view t = TrimView(s);
        if (t.ends_with("**") && t.find("**") == t.size() - 2)
            return std::string(t.substr(0, t.size() - 2));
        return std::string(s);
    };
    for (size_t j = 0; j < parse.TextEnd; ++j)
        if (keep(block[j]))
            q.Text.push_back(j == 0 ? trimBold(block[j].Text) : std::string(block[j].Text));
    if (parse.TextCut != npos) {
        const string_view head = block[parse.TextEnd].Text.substr(0, parse.TextCut);
        if (!IsBlankView(head))
            q.Text.push_back(parse.TextEnd == 0 ? trimBold(head) : std::string(TrimView(head)));
    }
    for (size_t c = 0; c < parse.Choices.size(); ++c) {
        const TChoiceAt& at = parse.Choices[c];
        const bool nextOnLine = c + 1 < parse.Choices.size() && parse.Choices[c + 1].Line == at.Line;
        const size_t last = c + 1 < parse.Choices.size() ? parse.Choices[c + 1].Line : parse.ChoicesEnd;
        TStrings lines;
        const string_view text = block[at.Line].Text;
        lines.push_back(trimBold(nextOnLine ? TrimSpacingEnd(text.substr(at.Text, parse.Choices[c + 1].Mark - at.Text))
                                            : text.substr(std::min(at.Text, text.size()))));
        if (!nextOnLine)
            for (size_t j = at.Line + 1; j < last; ++j)
                if (keep(block[j]))
                    lines.emplace_back(block[j].Text);
        q.Choices.push_back(std::move(lines));
    }
    q.Answer = parse.Answer.Text;
    if (!parse.Answer.Prose.empty())
        q.Explanation.push_back(parse.Answer.Prose);
    const size_t answerLine = parse.AnswerLine >= 0 ? static_cast<size_t>(parse.AnswerLine) : block.size();
    for (size_t j = parse.ChoicesEnd; j < std::min(answerLine, block.size()); ++j)
        if (keep(block[j]))
            q.Explanation.emplace_back(block[j].Text);
    if (parse.AnswerLine >= 0)
        for (size_t j = std::max(parse.AfterAnswer, parse.ChoicesEnd); j < block.size(); ++j)
            if (keep(block[j]))
                q.Explanation.emplace_back(block[j].Text);
    // Last, the source view's lines: whole lines move, parts of lines are copied.
    q.Block.reserve(block.size());
    for (const TBlockLine& line : block) {
        if (line.Info)
            q.Block.push_back(std::move(*FLines[static_cast<size_t>(line.Info - FInfo.data())]));
        else
            q.Block.emplace_back(line.Text);
    }
    return q;
}

std::string TRecognizer::DescribeStyle(const TCandidate& candidate, const std::vector<TStart>& starts,
                                       const std::vector<TBlockParse>& parses,
                                       const std::vector<std::vector<TBlockLine>>& blocks) const {
    std::string number;
    if (!starts.empty()) {
        const string_view line = (*FLines[starts.front().Line]);
        const size_t from = candidate.Kind == TCandidateKind::Heading ? starts.front().Begin
                                                                       : SkipMarkup(line, starts.front().Begin);
        std::string shown(
            TrimView(line.substr(std::min(from, line.size()), starts.front().Rest - std::min(from, starts.front().Rest))));
        std::string out;
        for (size_t k = 0; k < shown.size(); ++k) {
            if (IsDigit(shown[k])) {
                if (k == 0 || !IsDigit(shown[k - 1]))
                    out += 'n';
                continue;
            }
            out += shown[k];
        }
        number = candidate.Kind == TCandidateKind::Heading && starts.front().Number < 0
                     ? std::string(static_cast<size_t>(candidate.Param), '#') + " heading"
                 : candidate.Kind == TCandidateKind::Unnumbered ? std::string("unnumbered")
                                                                 : out;
    }
    std::string choice, answer;
    for (size_t k = 0; k < parses.size() && (choice.empty() || answer.empty()); ++k) {
        const TBlockParse& p = parses[k];
        if (choice.empty() && !p.Choices.empty()) {
            const TLineInfo* info = blocks[k][p.Choices.front().Line].Info;
            if (info && info->Choice.Kind == 'T')
                choice = "- [ ]";
            else if (info && !info->Choice.Kind && info->Numbered.Kind)
                choice = MarkText(info->Numbered.Open) + "1" + MarkText(info->Numbered.Close);
            else if (info) {
                const TChoiceMark& m = info->Choice;
                if (m.Bullet)
                    choice += "- ";
                choice += MarkText(m.Open);
                choice += ChoiceLetterText(m.Script, 0, m.Lower);
                if (m.Close == '-')
                    choice += " -";
                else
                    choice += MarkText(m.Close);
            }
        }
        if (answer.empty() && p.AnswerLine >= 0) {
            const TBlockLine& line = blocks[k][static_cast<size_t>(p.AnswerLine)];
            if (line.Info && line.Info->Answer.Kind == 'L')
                answer = "A.";
            else if (line.Info)
                answer = std::string(line.Text.substr(line.Info->Answer.LabelBegin,
                                                      line.Info->Answer.LabelEnd - line.Info->Answer.LabelBegin)) +
                         ":";
        }
    }
    if (answer.empty() && !FKey.empty())
        answer = "answer key";
    else if (answer.empty() && choice == "- [ ]")
        answer = "[x]";
    std::string style = number.empty() ? "?" : number;
    style += " / " + (choice.empty() ? std::string("-") : choice);
    style += " / " + (answer.empty() ? std::string("-") : answer);
    if (!FKey.empty() && answer != "answer key")
        style += " + answer key";
    return style;
}

TRecognisedDump TRecognizer::Run() {
    TRecognisedDump dump;
    RemovePageDebris();
    TakeAnswerKey();
    const size_t n = FLines.size();

    // Score on the whole dump, or on slices spread over all of it when it is long.
    constexpr size_t SampleLines = 20000, Slices = 40;
    if (n <= SampleLines) {
        FSample.emplace_back(0, n);
    } else {
        for (size_t k = 0; k < Slices; ++k) {
            const size_t from = n * k / Slices;
            FSample.emplace_back(from, std::min(n, from + SampleLines / Slices));
        }
    }
    std::optional<TCandidate> chosen;
    double best = 0;
    bool anyStart = false; // numbers or headings found, even where they start no good question
    for (const TCandidate& candidate : Candidates()) {
        const double score = Score(candidate);
        anyStart = anyStart || score > NoStart;
        if (score > best) {
            best = score;
            chosen = candidate;
        }
    }
    if (!chosen && !anyStart && FSettings.AutoSelectQNFormat) {
        const TCandidate unnumbered{TCandidateKind::Unnumbered, 0, "(no numbers)"};
        if (Score(unnumbered) > 0)
            chosen = unnumbered;
    }
    if (!chosen)
        return dump;
    std::vector<TStart> starts = Starts(*chosen, 0, n);
    if (starts.empty())
        return dump;

    MarkCleanedLines(starts.front().Line + 1);
    std::vector<std::vector<TBlockLine>> blocks;
    blocks.reserve(starts.size());
    for (size_t k = 0; k < starts.size(); ++k)
        blocks.push_back(Block(starts, k, n));
    // Learn the dump's habits from the questions that have choices, then read every question.
    std::vector<TBlockParse> parses;
    parses.reserve(blocks.size());
    size_t letterLabels = 0, withChoices = 0;
    for (const auto& block : blocks) {
        parses.push_back(ParseBlock(block, FHabits));
        const TBlockParse& p = parses.back();
        if (p.Choices.size() < 2)
            continue;
        ++withChoices;
        if (p.AnswerLine >= 0 && block[static_cast<size_t>(p.AnswerLine)].Info &&
            block[static_cast<size_t>(p.AnswerLine)].Info->Answer.Kind == 'L')
            ++letterLabels;
    }
    FHabits.LetterLabelAnswers = letterLabels >= 2 && letterLabels * 3 >= withChoices;
    if (FHabits.LetterLabelAnswers) // read again the questions the habit speaks for
        for (size_t k = 0; k < blocks.size(); ++k)
            parses[k] = ParseBlock(blocks[k], FHabits);

    const TStart& first = starts.front();
    for (size_t i = 0; i < first.Line; ++i)
        dump.Description.push_back((*FLines[i]));
    if (first.Begin > 0)
        dump.Description.push_back((*FLines[first.Line]).substr(0, first.Begin));

    // Key entries go to the questions of their number, or in order where none is numbered.
    bool numbered = true;
    for (const TStart& s : starts)
        numbered = numbered && s.Number >= 0;
    std::unordered_map<int, size_t> byNumber;
    for (size_t k = 0; k < FKey.size(); ++k)
        byNumber.emplace(FKey[k].Number, k);

    dump.Style = DescribeStyle(*chosen, starts, parses, blocks);
    dump.Questions.reserve(blocks.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        TRecognisedQuestion q = Build(blocks[k], parses[k]);
        if (!FKey.empty()) {
            const int number = numbered ? starts[k].Number : static_cast<int>(k + 1);
            const auto entry = byNumber.find(number);
            if (entry != byNumber.end() && (q.Answer.empty() || !parses[k].Answer.Letters)) {
                const TKeyEntry& key = FKey[entry->second];
                q.Answer = key.Letters;
                q.Explanation.insert(q.Explanation.begin(), key.Prose.begin(), key.Prose.end());
                q.Block.push_back("Answer: " + key.Letters);
            }
        }
        dump.Questions.push_back(std::move(q));
    }
    dump.Recognised = true;
    if (chosen->Kind == TCandidateKind::User) {
        const std::string& format = FSettings.QuestionNumberFormats[static_cast<size_t>(chosen->Param)];
        dump.QuestionPattern = TExamRoutines::HasNumberMask(format) ? TExamRoutines::MaskToRegExpr(format) : format;
    } else {
        dump.QuestionPattern = chosen->Pattern;
    }
    return dump;
}

} // namespace

TRecognisedDump TStyleRecognizer::Recognise(TStrings& lines, const TFormatterSettings& settings,
                                            TRegExpr& regExpr) {
    const TNativeLabels labels(regExpr.CodePage()); // empty lists for Windows-1252
    NativeLabels = &labels;
    const TScopeExit unused([] { NativeLabels = nullptr; });
    return TRecognizer(lines, settings, regExpr).Run();
}
