/*
 * Builds a question's explanation from its source lines through the construction that text areas
 * share.
 */
#include "model/Explanation.h"

std::unique_ptr<TExplanation> TExplanation::Create(TStrings& source, const TFormatterSettings& settings,
                                                   TRegExpr& regExpr, int maxLineLength) {
    // A plain new, because the inherited constructor is protected and std::make_unique could not
    // reach it.
    return Construct(std::unique_ptr<TExplanation>(new TExplanation(settings, regExpr, maxLineLength)),
                     source);
}
