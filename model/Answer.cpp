/*
 * Reads and judges a question's correct-answer text. The label pattern comes from the settings or
 * the built-in default; IsAnswerLine tests a candidate line with it, and LoadText strips the label
 * before keeping the rest, trimmed. Both share the caller's TRegExpr and overwrite its expression.
 */
#include "model/Answer.h"

#include "model/ExamRoutines.h"
#include "platform/RegExpr.h"
#include "settings/FormatterSettings.h"

namespace {
constexpr const char* NonLetterPattern = "[^A-Z]"; // caseless: every non-letter goes
constexpr std::size_t MaxAnswerLetters = 4;
} // namespace

TAnswer::TAnswer(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength)
    : TTextArea(settings, regExpr, maxLineLength) {}

std::unique_ptr<TAnswer> TAnswer::Create(TStrings& source, const TFormatterSettings& settings,
                                         TRegExpr& regExpr, int maxLineLength) {
    return Construct(std::unique_ptr<TAnswer>(new TAnswer(settings, regExpr, maxLineLength)), source);
}

std::unique_ptr<TAnswer> TAnswer::CreateUnlabelled(const std::string& text, const TFormatterSettings& settings,
                                                   TRegExpr& regExpr, int maxLineLength) {
    auto answer = std::unique_ptr<TAnswer>(new TAnswer(settings, regExpr, maxLineLength));
    // Cleared before Construct gets the answer, since LoadText reads it to decide whether to skip
    // the label deletion.
    answer->FLabelled = false;
    TStrings source;
    if (!IsBlank(text))
        source.push_back(text);
    return Construct(std::move(answer), source);
}

const std::string& TAnswer::AnswerPattern(const TFormatterSettings& settings) {
    static const std::string DefaultPattern = DefaultCorrectAnswerRegExpr;
    return settings.UseCustomCorrectAnswerRegExpr ? settings.CustomCorrectAnswerRegExpr : DefaultPattern;
}

bool TAnswer::IsAnswerLine(const std::string& line, TRegExpr& regExpr, const TFormatterSettings& settings) {
    regExpr.SetExpression(AnswerPattern(settings));
    // The label goes first, then every non-letter: if the label comes off 'Answer: B, D', ' B, D'
    // leaves 'BD', two letters, so the line is accepted. The expression is left set to
    // NonLetterPattern, so a caller must set its own again.
    std::string letters = regExpr.Replace(line, std::string());
    regExpr.SetExpression(NonLetterPattern);
    letters = regExpr.Replace(letters, std::string());
    return letters.size() <= MaxAnswerLetters;
}

std::string TAnswer::GetPrefix() const {
    return "Answer: ";
}

bool TAnswer::IsComplete() const {
    return !LinesText(FLines).empty();
}

bool TAnswer::KeepRawText() const {
    return true;
}

void TAnswer::LoadText(TStrings& source) {
    if (FLabelled)
        TExamRoutines::DeleteMatches(source, AnswerPattern(Settings()), RegExpr());
    FLines = SplitLines(Trim(LinesText(source)));
}
