#pragma once
// One question: the block of source lines between two question markers, split into the
// question text (its own Lines), the choices, the correct-answer line and the explanation.
#include "model/Answer.h"
#include "model/Choice.h"
#include "model/Explanation.h"
#include "model/StyleRecognizer.h"
#include "model/TextArea.h"

#include <vector>

class TQuestion : public TTextArea {
public:
    static std::unique_ptr<TQuestion> Create(TStrings& source, const TFormatterSettings& settings,
                                             TRegExpr& regExpr, int maxLineLength);
    // A question that the style recognition has split already; parts is used up.
    static std::unique_ptr<TQuestion> CreateRecognised(TRecognisedQuestion& parts, const TFormatterSettings& settings,
                                                       TRegExpr& regExpr, int maxLineLength);
    ~TQuestion() override;

    // The number prefix of the export while Exporting, else empty.
    std::string GetPrefix() const override;
    // Question text, at least two choices and an answer.
    bool IsComplete() const override;
    std::string GetCaption() const override; // 'Question 12'

    // The views get the choices as a table beside their letters; the export (Exporting) gets
    // them as paragraphs, and skips an incomplete question unless ExportIncompleteQuestions.
    void Render(TRegExpr& regExpr, TRichDocument& document, bool boldPrefix) override;
    // The question's block of the text export, numbered by counter, which then goes up by one.
    void AppendText(TStrings& lines, int& counter) override;
    // Question text, choices, answer, explanation, in this order.
    bool Find(const std::string& text, int options) const override;

    int Number() const { return FNumber; }
    void SetNumber(int number) { FNumber = number; }
    bool Exporting() const { return FExporting; }
    void SetExporting(bool exporting) { FExporting = exporting; }

    int ChoiceCount() const { return static_cast<int>(FChoices.size()); }
    TChoice& Choice(int index) const { return *FChoices.at(static_cast<std::size_t>(index)); }
    TAnswer& Answer() const { return *FAnswer; }
    TExplanation& Explanation() const { return *FExplanation; }

protected:
    TQuestion(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength);
    void CleanSource(TStrings& source) override;
    void LoadText(TStrings& source) override;

    // A choice begins at every line that matches the choice pattern.
    void SplitChoices(const TStrings& lines);
    // Makes the answer from answerLine when it is accepted (an empty one otherwise).
    bool CreateAnswer(const std::string& answerLine);

private:
    void AddChoice(TStrings& block);

    int FNumber = 0;
    std::vector<std::unique_ptr<TChoice>> FChoices;
    std::unique_ptr<TAnswer> FAnswer;
    std::unique_ptr<TExplanation> FExplanation;
    bool FExporting = false;
    TRecognisedQuestion* FRecognised = nullptr; // during construction only
};
