#pragma once
// One answer choice of a question. Its source lines come already cleaned by the question; the
// choice cuts its marker ('B. ') and keeps no blank line inside.
#include "model/TextArea.h"

class TChoice : public TTextArea {
public:
    static std::unique_ptr<TChoice> Create(TStrings& source, const TFormatterSettings& settings,
                                           TRegExpr& regExpr, int maxLineLength);
    // A choice whose marker the style recognition has taken off already.
    static std::unique_ptr<TChoice> CreateUnmarked(TStrings& source, const TFormatterSettings& settings,
                                                   TRegExpr& regExpr, int maxLineLength);

    // 'A. ', 'B. ', ... by Index while ShowPrefix is on (past 'Z' the codes simply go on).
    std::string GetPrefix() const override;
    bool IsChoice() const override;

    int Index() const { return FIndex; }
    void SetIndex(int index) { FIndex = index; }
    bool ShowPrefix() const { return FShowPrefix; }
    void SetShowPrefix(bool show) { FShowPrefix = show; }

    // The pattern that marks a choice line in the settings in force.
    static const std::string& ChoicePattern(const TFormatterSettings& settings);

protected:
    TChoice(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength);
    void LoadText(TStrings& source) override;

private:
    int FIndex = 0;
    bool FShowPrefix = true;
    bool FMarked = true;
};
