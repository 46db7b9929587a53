#pragma once
// Text routines of the exam parser: question-number masks and the automatic choice of a
// format, question markers, page numbers and running titles, blank lines, joining lines the
// page layout broke, UTF-8 detection and conversion, picture markers and HTML remnants.
//
// Every routine that takes a TRegExpr sets its own pattern on it and matches with the
// modifiers the object has (the exam's object: caseless, single-line, dot matches all).
// Replacements insert their text literally.
#include "platform/Lines.h"

#include <cstddef>
#include <string>
#include <string_view>

class TRegExpr;
class TFormatterSettings;

class TExamRoutines {
public:
    // The line that stands before each question after MarkQuestionNumbers.
    static constexpr const char* QuestionMarker = "&#H987BI";
    // What replaces a question-number match.
    static constexpr const char* QuestionMarkerReplacement = "\r\n&#H987BI\r\n";
    static constexpr const char* NumberMask = "&x";
    static constexpr const char* NumberMaskPattern = "\\d{1,3}";
    static constexpr const char* ImageMarkerPattern =
        "<img src=\"([^\"]*)\" width=\"\\d*\" height=\"\\d*\">[ \\t]*";
    static constexpr int QuestionNumberSampleLines = 300;

    static bool IsMatch(TRegExpr& regExpr, const std::string& pattern, const std::string& text);
    static std::string EscapeRegExpr(std::string_view text);
    static std::string MaskToRegExpr(std::string_view mask);
    static bool HasNumberMask(std::string_view format);
    static void MasksToRegExprs(TRegExpr& regExpr, TStrings& lines);
    static bool IsValidRegExpr(const std::string& pattern);

    // The candidate whose matches cover most characters of the first 300 lines; empty when
    // none matches. Multi-line mode is on only while it runs.
    static std::string SelectQuestionNumberFormat(const TStrings& lines, const TStrings& formats,
                                                  TRegExpr& regExpr);
    static int GetMatchLength(const TStrings& lines, const std::string& pattern, TRegExpr& regExpr);
    static void CopyFirstLines(const TStrings& source, TStrings& destination, int count);
    static void MarkQuestionNumbers(TRegExpr& regExpr, const std::string& pattern, TStrings& lines);
    static int GetMaxLineLength(TRegExpr& regExpr, const TStrings& lines);
    static void Preprocess(TStrings& lines, const TFormatterSettings& settings);

    static bool IsUtf8(const TStrings& lines);
    // UTF-8 lines to Windows-1252; characters it lacks become '?'. A line that is not
    // well-formed UTF-8 is kept as it is (it is most likely Windows-1252 already).
    static void Utf8ToAnsiLines(TStrings& lines);
    // The page a source needs: Windows-1252 for a text that is not UTF-8 or whose characters it
    // all holds, else the first single-byte Windows page that holds them, else UTF-8.
    // isUtf8: IsUtf8 (lines), which the caller has worked out already.
    static int ChooseCodePage(const TStrings& lines, bool isUtf8);
    // Puts the lines of a source into a page. UTF-8 text is converted (stand-ins where a
    // single-byte page lacks a character; those without one become '?' and are added to
    // unfit); text that is not UTF-8 is Windows-1252 when windows1252 is set or the page is
    // UTF-8, and otherwise taken as written in the page. utf8: IsUtf8 (lines).
    static void ConvertSourceLines(TStrings& lines, int codePage, std::size_t& unfit, bool windows1252, bool utf8);

    static void DeleteMatches(TStrings& lines, const std::string& pattern, TRegExpr& regExpr);
    static void RemovePageNumbers(TStrings& lines, const TFormatterSettings& settings, TRegExpr& regExpr);
    static void RemoveMatchingLines(TStrings& lines, const std::string& pattern, TRegExpr& regExpr);
    static void RemoveRunningTitles(TStrings& lines, const TStrings& titles);
    static void RemoveBlankLines(TStrings& lines, TRegExpr& regExpr);
    static void CollapseBlankLines(TStrings& lines, TRegExpr& regExpr);

    static void SmartRemoveLineBreaks(TStrings& lines, TRegExpr& regExpr, bool isChoice, int maxLineLength);
    static bool CanJoinLines(TRegExpr& regExpr, int maxLineLength, bool isChoice, const std::string& next,
                             const std::string& current);
    static bool IsListItem(const std::string& line, TRegExpr& regExpr);
    static std::string JoinWithSpace(const std::string& first, const std::string& second);

    static bool HasImageMarker(const std::string& text, TRegExpr& regExpr);
    static std::string GetImageFileName(TRegExpr& regExpr, const std::string& text);
    static std::string HtmlLineToText(TRegExpr& regExpr, const std::string& line);
};

// The trimmed line equals one of the non-empty titles, with case.
bool IsRunningTitle(const std::string& line, const TStrings& titles);
