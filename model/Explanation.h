#pragma once
// The explanation of a question: the lines after its correct-answer line.
#include "model/TextArea.h"

class TExplanation : public TTextArea {
public:
    static std::unique_ptr<TExplanation> Create(TStrings& source, const TFormatterSettings& settings,
                                                TRegExpr& regExpr, int maxLineLength);

protected:
    using TTextArea::TTextArea;
};
