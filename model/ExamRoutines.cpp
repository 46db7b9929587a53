#include "model/ExamRoutines.h"

#include "model/Preprocessor.h"
#include "platform/Ascii.h"
#include "platform/CodePage.h"
#include "platform/RegExpr.h"
#include "platform/ScopeExit.h"
#include "settings/FormatterSettings.h"

#include <cstdint>

namespace {

// Backslash first, so the backslashes added for the others are not doubled again.
constexpr std::string_view EscapedCharacters = "\\[]{}().?+*^$|";

constexpr const char* ListItemPatterns[] = {"^\\* ", "^\\- ", "^\\d{1,2}\\. ", "^\\d{1,2}\\)"};
constexpr const char* EndsWithColonPattern = ":[\\t ]*$";
constexpr const char* StartsWithLabelPattern = "^.{1,2}:";
constexpr const char* EndsWithFullStopPattern = "\\.[\\t ]*$";
constexpr const char* NoBlankPattern = "^[^ ]*$";
constexpr const char* TwoOrMoreLineBreaks = "(\\r\\n){2,}";
constexpr const char* ThreeOrMoreLineBreaks = "(\\r\\n){3,}";
constexpr const char* HtmlTitlePattern = "^<title>[^<>]*</title>$";
constexpr const char* HtmlLineBreakPattern = "<br>";
constexpr const char* HtmlTagPattern = "</?([a-z]+)[^<>]*>";
constexpr const char* ValidationSample = "test string";

struct TEntity {
    const char* Pattern;
    const char* Text;
};
// In this order: "&amp;" after the others, so "&amp;lt;" ends as "&lt;", but before "&nbsp;".
// Entities are recognised in any letter case, whatever the object's own setting.
constexpr TEntity HtmlEntities[] = {
    {"(?i)&quot;", "\""}, {"(?i)&gt;", ">"}, {"(?i)&lt;", "<"}, {"(?i)&amp;", "&"}, {"(?i)&nbsp;", " "}};

// Whether a line holds a line break of its own. Without one, the whole text of a list split
// again gives the same lines, and the split can be saved.
bool HoldsLineBreak(const std::string& line) {
    for (char c : line)
        if (c == '\r' || c == '\n')
            return true;
    return false;
}

bool HoldsLineBreak(const TStrings& lines) {
    for (const std::string& line : lines)
        if (HoldsLineBreak(line))
            return true;
    return false;
}

// lines becomes the lines of the whole text of text.
void SetWholeText(TStrings& lines, TStrings&& text) {
    if (HoldsLineBreak(text))
        lines = SplitLines(LinesText(text));
    else
        lines = std::move(text);
}

// Replaces every match of the pattern set on regExpr in the whole text of lines and puts the
// result back. The replacement is shorter than any match, so a text of the same size had none.
void ReplaceInWholeText(TStrings& lines, TRegExpr& regExpr, const std::string& replacement) {
    const std::string text = LinesText(lines);
    const std::string result = regExpr.Replace(text, replacement);
    if (result.size() != text.size() || HoldsLineBreak(lines))
        lines = SplitLines(result);
}

// The removal shared by page numbers and running titles: a removed line takes the blank lines
// before it (since the last kept line) and after it along; blank lines at the end go too.
// lines changes only when the whole run succeeds.
template <class TTest> void RemoveLines(TStrings& lines, TTest passes) {
    TStrings output, pending;
    output.reserve(lines.size());
    std::size_t i = 0;
    while (i < lines.size()) {
        std::string& line = lines[i++];
        if (passes(line)) {
            pending.clear();
            while (i < lines.size() && IsBlank(lines[i]))
                ++i;
        } else if (IsBlank(line)) {
            pending.push_back(line);
        } else {
            for (std::string& blank : pending)
                output.push_back(std::move(blank));
            pending.clear();
            output.push_back(line);
        }
    }
    SetWholeText(lines, std::move(output));
}

// A byte-order mark at the very start of the text is no text.
bool SkipByteOrderMark(const std::string& line, bool first, std::size_t& i) {
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        i = 3;
        return true;
    }
    return false;
}

bool IsAscii(const std::string& line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The form of a well-formed UTF-8 line in a single-byte page; false (and line untouched)
// otherwise. Characters the page lacks get their stand-in, or '?' counted in *unfit; in
// Windows-1252 with classic set, '?' at once, as the program always did.
bool ConvertUtf8Line(std::string& line, bool first, int codePage, bool classic, std::size_t* unfit) {
    if (IsAscii(line))
        return true;
    std::size_t i = 0;
    SkipByteOrderMark(line, first, i);
    const std::string_view rest = std::string_view(line).substr(i);
    if (!IsWellFormedUtf8(rest))
        return false;
    line = classic ? Utf8ToWin1252(rest) : FromUtf8(rest, codePage, unfit);
    return true;
}

} // namespace

bool TExamRoutines::IsMatch(TRegExpr& regExpr, const std::string& pattern, const std::string& text) {
    regExpr.SetExpression(pattern);
    return regExpr.Exec(text);
}

std::string TExamRoutines::EscapeRegExpr(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (EscapedCharacters.find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string TExamRoutines::MaskToRegExpr(std::string_view mask) {
    const std::string escaped = EscapeRegExpr(mask);
    std::string out;
    out.reserve(escaped.size() + 16);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '&' && i + 1 < escaped.size() && (escaped[i + 1] == 'x' || escaped[i + 1] == 'X')) {
            out += NumberMaskPattern;
            ++i;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

bool TExamRoutines::HasNumberMask(std::string_view format) {
    return format.find(NumberMask) != std::string_view::npos;
}

void TExamRoutines::MasksToRegExprs(TRegExpr& /*regExpr*/, TStrings& lines) {
    for (std::string& line : lines)
        if (HasNumberMask(line))
            line = MaskToRegExpr(line);
}

bool TExamRoutines::IsValidRegExpr(const std::string& pattern) {
    TRegExpr regExpr;
    regExpr.SetModifierI(false);
    regExpr.SetModifierM(false);
    regExpr.SetModifierS(true);
    try {
        regExpr.SetExpression(pattern);
        regExpr.Exec(ValidationSample);
        return true;
    } catch (const ERegExpr&) {
        return false;
    }
}

std::string TExamRoutines::SelectQuestionNumberFormat(const TStrings& lines, const TStrings& formats,
                                                      TRegExpr& regExpr) {
    std::string result;
    // Multi-line mode for the choice, off again however it ends.
    regExpr.SetModifierM(true);
    const TScopeExit singleLine([&regExpr] { regExpr.SetModifierM(false); });
    TStrings candidates = formats;
    MasksToRegExprs(regExpr, candidates);
    TStrings sample;
    CopyFirstLines(lines, sample, QuestionNumberSampleLines);
    int best = 0;
    for (const std::string& candidate : candidates) {
        int score = GetMatchLength(sample, candidate, regExpr);
        if (score > best) {
            best = score;
            result = candidate;
        }
    }
    return result;
}

int TExamRoutines::GetMatchLength(const TStrings& lines, const std::string& pattern, TRegExpr& regExpr) {
    regExpr.SetExpression(pattern);
    int total = 0;
    for (bool found = regExpr.Exec(LinesText(lines)); found; found = regExpr.ExecNext())
        total += static_cast<int>(regExpr.MatchLen(0));
    return total;
}

void TExamRoutines::CopyFirstLines(const TStrings& source, TStrings& destination, int count) {
    std::size_t n = count <= 0 ? 0 : std::min(source.size(), static_cast<std::size_t>(count));
    destination.insert(destination.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n));
}

void TExamRoutines::MarkQuestionNumbers(TRegExpr& regExpr, const std::string& pattern, TStrings& lines) {
    regExpr.SetExpression(pattern);
    bool marked = false;
    for (std::string& line : lines) {
        if (regExpr.Exec(line)) {
            line = regExpr.Replace(line, QuestionMarkerReplacement);
            marked = true;
        }
    }
    if (!marked && !HoldsLineBreak(lines))
        return;
    // Each marker becomes a line of its own. Splitting the whole text again splits only the
    // lines that hold a line break, each on its own: every line ends in CR LF there.
    TStrings result;
    result.reserve(lines.size() + lines.size() / 8);
    for (std::string& line : lines) {
        if (!HoldsLineBreak(line)) {
            result.push_back(std::move(line));
        } else {
            for (std::string& piece : SplitLines(line + "\r\n"))
                result.push_back(std::move(piece));
        }
    }
    lines = std::move(result);
}

int TExamRoutines::GetMaxLineLength(TRegExpr& regExpr, const TStrings& lines) {
    int max = 0;
    for (const std::string& line : lines) {
        const std::string trimmed = Trim(line);
        if (HasImageMarker(trimmed, regExpr) || IsMatch(regExpr, NoBlankPattern, trimmed))
            continue;
        const auto length = static_cast<int>(CharacterCount(trimmed, regExpr.CodePage()));
        if (length > max)
            max = length;
    }
    return max;
}

void TExamRoutines::Preprocess(TStrings& lines, const TFormatterSettings& settings) {
    TPreprocessor preprocessor;
    preprocessor.LoadFromStrings(settings.ReplaceItems);
    if (preprocessor.Items.empty() && !HoldsLineBreak(lines))
        return; // nothing to replace, and the text split again would give the same lines
    lines = SplitLines(preprocessor.Apply(LinesText(lines)));
}

bool TExamRoutines::IsUtf8(const TStrings& lines) {
    constexpr std::size_t BlockSize = 128;
    long utf8 = 0, ansi = 0;
    std::size_t position = 0; // in the whole text, each line followed by CR LF
    unsigned char previous = 0;
    auto look = [&](unsigned char c) {
        // Pairs that straddle two blocks are not looked at.
        if (position % BlockSize != 0 && (c & 0xC0) == 0x80) {
            if ((previous & 0xC0) == 0xC0)
                ++utf8;
            else if (previous < 0x80)
                ++ansi;
        }
        previous = c;
        ++position;
    };
    for (const std::string& line : lines) {
        for (char c : line)
            look(static_cast<unsigned char>(c));
        look('\r');
        look('\n');
    }
    return utf8 >= ansi;
}

void TExamRoutines::Utf8ToAnsiLines(TStrings& lines) {
    // A line that is not well-formed UTF-8 keeps its bytes: emptying it would lose its text.
    bool first = true;
    for (std::string& line : lines) {
        ConvertUtf8Line(line, first, CpWindows1252, true, nullptr);
        first = false;
    }
}

int TExamRoutines::ChooseCodePage(const TStrings& lines, bool isUtf8) {
    if (!isUtf8)
        return CpWindows1252;
    TCodePageChooser chooser;
    bool first = true;
    for (const std::string& line : lines) {
        if (chooser.Decided())
            break;
        std::size_t i = 0;
        SkipByteOrderMark(line, first, i);
        first = false;
        const std::string_view rest = std::string_view(line).substr(i);
        if (!chooser.AddUtf8(rest)) // kept as Windows-1252 bytes, as in the classic conversion
            chooser.AddWindows1252(rest);
    }
    return chooser.Choose();
}

void TExamRoutines::ConvertSourceLines(TStrings& lines, int codePage, std::size_t& unfit, bool windows1252,
                                       bool utf8) {
    if (!utf8 && windows1252 && codePage != CpUtf8 && codePage != CpWindows1252) {
        for (std::string& line : lines)
            if (!IsAscii(line))
                line = FromUtf8(Win1252ToUtf8(line), codePage, &unfit);
        return;
    }
    if (codePage == CpUtf8) {
        // A line that is not UTF-8 is Windows-1252, as the classic conversion takes it.
        bool first = true;
        for (std::string& line : lines) {
            std::size_t i = 0;
            const bool mark = SkipByteOrderMark(line, first, i);
            first = false;
            if (!utf8 || !IsWellFormedUtf8(line))
                line = Win1252ToUtf8(line);
            else if (mark)
                line.erase(0, i);
        }
    } else if (utf8) {
        // A single-byte page: stand-ins only where it lacks a character. A source that is not
        // UTF-8 is taken as written in it.
        bool first = true;
        for (std::string& line : lines) {
            ConvertUtf8Line(line, first, codePage, false, &unfit);
            first = false;
        }
    }
}

void TExamRoutines::DeleteMatches(TStrings& lines, const std::string& pattern, TRegExpr& regExpr) {
    regExpr.SetExpression(pattern);
    lines = SplitLines(regExpr.Replace(LinesText(lines), std::string()));
}

void TExamRoutines::RemovePageNumbers(TStrings& lines, const TFormatterSettings& settings,
                                      TRegExpr& regExpr) {
    const std::string pattern =
        settings.UseRegexToRemovePageNumbers ? settings.PageNumberRegexMask : DefaultPageNumberRegexMask;
    try {
        RemoveMatchingLines(lines, pattern, regExpr);
    } catch (const ERegExpr&) {
        // An invalid or empty custom pattern: the built-in one still removes page numbers.
        RemoveMatchingLines(lines, DefaultPageNumberRegexMask, regExpr);
    }
}

void TExamRoutines::RemoveMatchingLines(TStrings& lines, const std::string& pattern, TRegExpr& regExpr) {
    regExpr.SetExpression(pattern);
    RemoveLines(lines, [&](const std::string& line) { return regExpr.Exec(line); });
}

void TExamRoutines::RemoveRunningTitles(TStrings& lines, const TStrings& titles) {
    RemoveLines(lines, [&](const std::string& line) { return IsRunningTitle(line, titles); });
}

bool IsRunningTitle(const std::string& line, const TStrings& titles) {
    const std::string trimmed = Trim(line);
    for (const std::string& title : titles)
        if (!title.empty() && title == trimmed)
            return true;
    return false;
}

void TExamRoutines::RemoveBlankLines(TStrings& lines, TRegExpr& regExpr) {
    regExpr.SetExpression(TwoOrMoreLineBreaks);
    ReplaceInWholeText(lines, regExpr, "\r\n");
}

void TExamRoutines::CollapseBlankLines(TStrings& lines, TRegExpr& regExpr) {
    regExpr.SetExpression(ThreeOrMoreLineBreaks);
    ReplaceInWholeText(lines, regExpr, "\r\n\r\n");
}

void TExamRoutines::SmartRemoveLineBreaks(TStrings& lines, TRegExpr& regExpr, bool isChoice,
                                          int maxLineLength) {
    if (lines.size() < 2)
        return;
    TStrings output;
    std::string paragraph;
    for (std::size_t i = 0;; ++i) {
        paragraph = JoinWithSpace(paragraph, lines[i]);
        if (i + 1 == lines.size()) {
            output.push_back(std::move(paragraph));
            break;
        }
        if (!CanJoinLines(regExpr, maxLineLength, isChoice, lines[i + 1], lines[i])) {
            output.push_back(std::move(paragraph));
            paragraph.clear();
        }
    }
    SetWholeText(lines, std::move(output));
}

bool TExamRoutines::CanJoinLines(TRegExpr& regExpr, int maxLineLength, bool isChoice, const std::string& next,
                                 const std::string& current) {
    // Half the length, a half rounded to the even neighbour (75 gives 38, 73 gives 36).
    int half = maxLineLength / 2;
    if (maxLineLength % 2 != 0 && half % 2 != 0)
        half += maxLineLength > 0 ? 1 : -1;
    // Lengths in characters: in UTF-8 a letter may take several bytes.
    const int currentLength = static_cast<int>(CharacterCount(current, regExpr.CodePage()));
    const int nextLength = static_cast<int>(CharacterCount(next, regExpr.CodePage()));

    if (IsBlank(current) || IsBlank(next))
        return false;
    if (HasImageMarker(current, regExpr) || HasImageMarker(next, regExpr))
        return false;
    if (IsListItem(next, regExpr))
        return false;
    if (IsMatch(regExpr, EndsWithColonPattern, current))
        return false;
    if (IsMatch(regExpr, StartsWithLabelPattern, next))
        return false;
    if (isChoice) {
        if (IsMatch(regExpr, EndsWithFullStopPattern, current))
            return false;
    } else if (IsMatch(regExpr, EndsWithFullStopPattern, current) && nextLength < half) {
        return false;
    }
    return currentLength >= half;
}

bool TExamRoutines::IsListItem(const std::string& line, TRegExpr& regExpr) {
    for (const char* pattern : ListItemPatterns)
        if (IsMatch(regExpr, pattern, line))
            return true;
    return false;
}

std::string TExamRoutines::JoinWithSpace(const std::string& first, const std::string& second) {
    if (first.empty())
        return second;
    std::string joined;
    joined.reserve(first.size() + 1 + second.size());
    joined += first;
    joined += ' ';
    joined += second;
    return joined;
}

bool TExamRoutines::HasImageMarker(const std::string& text, TRegExpr& regExpr) {
    return IsMatch(regExpr, ImageMarkerPattern, text);
}

std::string TExamRoutines::GetImageFileName(TRegExpr& regExpr, const std::string& text) {
    if (!IsMatch(regExpr, ImageMarkerPattern, text))
        return {};
    return regExpr.Match(1);
}

std::string TExamRoutines::HtmlLineToText(TRegExpr& regExpr, const std::string& line) {
    if (IsMatch(regExpr, HtmlTitlePattern, line))
        return {};
    regExpr.SetExpression(HtmlLineBreakPattern);
    std::string text = regExpr.Replace(line, "\r\n");
    regExpr.SetExpression(HtmlTagPattern);
    text = regExpr.Replace(
        text, [](TRegExpr& r) { return ToLowerAscii(r.Match(1)) == "img" ? r.Match(0) : std::string(); });
    for (const TEntity& entity : HtmlEntities) {
        regExpr.SetExpression(entity.Pattern);
        text = regExpr.Replace(text, entity.Text);
    }
    return text;
}
