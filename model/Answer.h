#pragma once
// The correct-answer line of a question, without its label: 'Answer: B, D' keeps 'B, D'.
#include "model/TextArea.h"

class TAnswer : public TTextArea {
public:
    static std::unique_ptr<TAnswer> Create(TStrings& source, const TFormatterSettings& settings,
                                           TRegExpr& regExpr, int maxLineLength);
    // An answer whose label the style recognition has taken off already: text is what it read
    // ('B, D', or prose), kept as it is.
    static std::unique_ptr<TAnswer> CreateUnlabelled(const std::string& text, const TFormatterSettings& settings,
                                                     TRegExpr& regExpr, int maxLineLength);

    // Accepts a line as the correct-answer line when, without the label and every character
    // that is not a letter, fewer than 5 letters remain (an empty line is accepted).
    static bool IsAnswerLine(const std::string& line, TRegExpr& regExpr, const TFormatterSettings& settings);
    // The pattern of the answer label in the settings in force.
    static const std::string& AnswerPattern(const TFormatterSettings& settings);

    std::string GetPrefix() const override;
    bool IsComplete() const override;
    bool KeepRawText() const override;

protected:
    TAnswer(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength);
    void LoadText(TStrings& source) override;

private:
    bool FLabelled = true;
};
