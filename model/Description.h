#pragma once
// The exam description: the text before the first question. Running titles may stay in it
// (DontRemoveRunningTitlesInDescription).
#include "model/TextArea.h"

class TDescription : public TTextArea {
public:
    static std::unique_ptr<TDescription> Create(TStrings& source, const TFormatterSettings& settings,
                                                TRegExpr& regExpr, int maxLineLength);

    bool IsDescription() const override;

protected:
    using TTextArea::TTextArea;
};
