/*
 * Builds one answer choice from lines the question hands over. It cuts the marker with the
 * settings' pattern unless the marker came off already, and prints the choice back with a letter
 * prefix taken from its index.
 */
#include "model/Choice.h"

#include "model/ExamRoutines.h"
#include "settings/FormatterSettings.h"

TChoice::TChoice(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength)
    : TTextArea(settings, regExpr, maxLineLength) {}

std::unique_ptr<TChoice> TChoice::Create(TStrings& source, const TFormatterSettings& settings,
                                         TRegExpr& regExpr, int maxLineLength) {
    return Construct(std::unique_ptr<TChoice>(new TChoice(settings, regExpr, maxLineLength)), source);
}

std::unique_ptr<TChoice> TChoice::CreateUnmarked(TStrings& source, const TFormatterSettings& settings,
                                                 TRegExpr& regExpr, int maxLineLength) {
    auto choice = std::unique_ptr<TChoice>(new TChoice(settings, regExpr, maxLineLength));
    // Set before Construct gets the choice, as LoadText reads it.
    choice->FMarked = false;
    return Construct(std::move(choice), source);
}

const std::string& TChoice::ChoicePattern(const TFormatterSettings& settings) {
    static const std::string DefaultPattern = DefaultAnswerChoiceRegExpr;
    return settings.UseCustomAnswerChoiceRegExpr ? settings.CustomAnswerChoiceRegExpr : DefaultPattern;
}

std::string TChoice::GetPrefix() const {
    if (!FShowPrefix)
        return {};
    // 65 is ASCII 'A', so index 2 gives 'C. '.
    return std::string(1, static_cast<char>(65 + FIndex)) + ". ";
}

bool TChoice::IsChoice() const {
    return true;
}

void TChoice::LoadText(TStrings& source) {
    // Single-line mode: "^" anchors only at the start of the first line, so only the leading
    // marker goes. Normalize trims what is left.
    if (!FMarked) {
        // The source is moved from, so the caller's lines must not be read afterwards.
        FLines = std::move(source);
        return;
    }
    // The caller's source keeps the deletion too, since FLines takes a copy.
    TExamRoutines::DeleteMatches(source, ChoicePattern(Settings()), RegExpr());
    FLines = source;
}
