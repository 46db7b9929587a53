/*
 * Builds the exam description through TTextArea's shared Construct step; its one override,
 * IsDescription, returns true.
 */
#include "model/Description.h"

std::unique_ptr<TDescription> TDescription::Create(TStrings& source, const TFormatterSettings& settings,
                                                   TRegExpr& regExpr, int maxLineLength) {
    return Construct(std::unique_ptr<TDescription>(new TDescription(settings, regExpr, maxLineLength)),
                     source);
}

bool TDescription::IsDescription() const {
    return true;
}
