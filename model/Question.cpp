/*
 * Builds a question from its source block and renders or exports it together with its parts.
 * Construction reads the block in one of two ways, chosen by whether FRecognised is set. Either it
 * splits raw lines by the choice and answer patterns into text, choices, answer and explanation,
 * or it takes parts that the style recognition has already split. Render and AppendText then walk
 * the question text, the choices, the answer and the explanation in that order, and both leave out
 * an incomplete question unless ExportIncompleteQuestions is set; Render does this only while
 * exporting.
 */
#include "model/Question.h"

#include "model/ExamRoutines.h"
#include "platform/RichDocument.h"
#include "platform/ScopeExit.h"
#include "settings/FormatterSettings.h"
#include "shell/Routines.h"

namespace {

constexpr int LetterColumnWidth = 20;

} // namespace

TQuestion::TQuestion(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength)
    : TTextArea(settings, regExpr, maxLineLength) {}

TQuestion::~TQuestion() = default;

std::unique_ptr<TQuestion> TQuestion::Create(TStrings& source, const TFormatterSettings& settings,
                                             TRegExpr& regExpr, int maxLineLength) {
    return Construct(std::unique_ptr<TQuestion>(new TQuestion(settings, regExpr, maxLineLength)), source);
}

std::unique_ptr<TQuestion> TQuestion::CreateRecognised(TRecognisedQuestion& parts, const TFormatterSettings& settings,
                                                       TRegExpr& regExpr, int maxLineLength) {
    auto question = std::unique_ptr<TQuestion>(new TQuestion(settings, regExpr, maxLineLength));
    // FRecognised is set only around Construct, so CleanSource and LoadText take the recognised
    // parts; it is cleared afterwards, so the question keeps no pointer to parts.
    question->FRecognised = &parts;
    question = Construct(std::move(question), parts.Block);
    question->FRecognised = nullptr;
    return question;
}

std::string TQuestion::GetPrefix() const {
    // The prefix is empty outside the export, so the views show no number before the text.
    return FExporting ? GetNumberingPrefix(Settings().ExportNumberingFormat, FNumber) : std::string();
}

bool TQuestion::IsComplete() const {
    return !FLines.empty() && ChoiceCount() >= 2 && FAnswer->IsComplete();
}

std::string TQuestion::GetCaption() const {
    return "Question " + std::to_string(FNumber);
}

void TQuestion::CleanSource(TStrings& source) {
    // The recognition cleaned the block before it split it.
    if (!FRecognised)
        TTextArea::CleanSource(source);
}

void TQuestion::LoadText(TStrings& source) {
    if (FRecognised) {
        TRecognisedQuestion& parts = *FRecognised;
        // parts.Text is moved, not copied, which is why parts counts as used up.
        FLines = std::move(parts.Text);
        for (TStrings& choice : parts.Choices) {
            FChoices.push_back(TChoice::CreateUnmarked(choice, Settings(), RegExpr(), MaxLineLength()));
            // Each choice is given its zero-based position in the list.
            FChoices.back()->SetIndex(ChoiceCount() - 1);
        }
        FAnswer = TAnswer::CreateUnlabelled(parts.Answer, Settings(), RegExpr(), MaxLineLength());
        FExplanation = TExplanation::Create(parts.Explanation, Settings(), RegExpr(), MaxLineLength());
        return;
    }
    const std::string& choicePattern = TChoice::ChoicePattern(Settings());
    const std::string& answerPattern = TAnswer::AnswerPattern(Settings());
    const std::size_t n = source.size();
    std::size_t i = 0;

    // Phase one: the lines up to the first choice or answer line are the question text.
    for (; i < n; ++i) {
        const std::string& line = source[i];
        if (TExamRoutines::IsMatch(RegExpr(), choicePattern, line) ||
            TExamRoutines::IsMatch(RegExpr(), answerPattern, line))
            break;
        FLines.push_back(line);
    }

    TStrings choiceLines;
    std::string answerLine;
    // Phase two: the lines up to the answer line are the choices, and the answer line itself is
    // kept apart. For the block What?, a) x, b) y, Answer: b, because, the text is What?, the
    // choices are a) x and b) y, and because becomes the explanation.
    for (; i < n; ++i) {
        if (TExamRoutines::IsMatch(RegExpr(), answerPattern, source[i])) {
            answerLine = source[i];
            break;
        }
        choiceLines.push_back(source[i]);
    }

    SplitChoices(choiceLines);
    // A refused answer line is not consumed: it opens the explanation.
    if (CreateAnswer(answerLine))
        ++i;

    TStrings explanation;
    // Everything from i onwards is the explanation; when no answer line was found, i equals n and
    // the explanation is empty.
    if (i < n)
        explanation.assign(source.begin() + static_cast<std::ptrdiff_t>(i), source.end());
    FExplanation = TExplanation::Create(explanation, Settings(), RegExpr(), MaxLineLength());
}

void TQuestion::SplitChoices(const TStrings& lines) {
    const std::string& choicePattern = TChoice::ChoicePattern(Settings());
    TStrings block;
    for (const std::string& line : lines) {
        // A matching line closes the block gathered so far and opens a new one. Called from
        // LoadText, the first line always matches, so the first block is empty and AddChoice skips
        // it.
        if (TExamRoutines::IsMatch(RegExpr(), choicePattern, line)) {
            AddChoice(block);
            block.clear();
        }
        block.push_back(line);
    }
    // Flushes the last choice.
    AddChoice(block);
}

void TQuestion::AddChoice(TStrings& block) {
    if (block.empty())
        return;
    FChoices.push_back(TChoice::Create(block, Settings(), RegExpr(), MaxLineLength()));
    FChoices.back()->SetIndex(ChoiceCount() - 1);
}

bool TQuestion::CreateAnswer(const std::string& answerLine) {
    const bool accepted = TAnswer::IsAnswerLine(answerLine, RegExpr(), Settings());
    TStrings lines;
    if (accepted)
        lines.push_back(answerLine);
    // An answer object is made either way, from no lines when the line is refused.
    FAnswer = TAnswer::Create(lines, Settings(), RegExpr(), MaxLineLength());
    return accepted;
}

void TQuestion::Render(TRegExpr& regExpr, TRichDocument& document, bool boldPrefix) {
    // Only the export skips incomplete questions; the views draw every question.
    if (FExporting && !IsComplete() && !Settings().ExportIncompleteQuestions)
        return;
    TTextArea::Render(regExpr, document, boldPrefix);
    if (ChoiceCount() > 0) {
        document.AddText(std::string(), TextStyleNormal, true, ParaStyleLeft);
        if (FExporting) {
            for (const auto& choice : FChoices)
                choice->Render(regExpr, document, boldPrefix);
        } else {
            // Two columns: the bold letter, and the choice text drawn without its own prefix so
            // that the letter does not appear twice.
            auto table = std::make_unique<TTable>(ChoiceCount(), 2);
            table->CellPadding = 0;
            table->BorderWidth = 0;
            table->BorderHSpacing = 0;
            table->BorderVSpacing = 0;
            for (int r = 0; r < ChoiceCount(); ++r) {
                TChoice& choice = *FChoices[static_cast<std::size_t>(r)];
                TTableCell& letter = table->Cell(r, 0);
                letter.BestWidth = LetterColumnWidth;
                letter.Document.Clear();
                letter.Document.AddText(choice.GetPrefix(), TextStyleBold, true, ParaStyleLeft);
                TTableCell& text = table->Cell(r, 1);
                text.Document.Clear();
                // The letter stands in its own cell; shown again however the drawing ends.
                choice.SetShowPrefix(false);
                // Restores the prefix even if Render throws, so the choice is never left without
                // its letter for a later export.
                const TScopeExit shown([&choice] { choice.SetShowPrefix(true); });
                choice.Render(RegExpr(), text.Document, true);
            }
            document.AddTable(std::move(table));
        }
    }
    document.AddText(std::string(), TextStyleNormal, true);
    FAnswer->Render(regExpr, document, boldPrefix);
    document.AddText(std::string(), TextStyleNormal, true);
    FExplanation->Render(regExpr, document, boldPrefix);
}

void TQuestion::AppendText(TStrings& lines, int& counter) {
    // Unlike the check in Render, this one does not depend on Exporting.
    if (!IsComplete() && !Settings().ExportIncompleteQuestions)
        return;
    {
        // Numbered by the export's count for a while; its own number comes back.
        const int own = Number();
        // The text export numbers the question by counter, for example 5, while its stored number
        // stays for the views; the scope exit puts the stored number back, even on an exception.
        SetNumber(counter);
        const TScopeExit renumbered([this, own] { SetNumber(own); });
        TTextArea::AppendText(lines, counter);
        lines.emplace_back();
        if (ChoiceCount() > 0) {
            for (const auto& choice : FChoices)
                choice->AppendText(lines, counter);
            lines.emplace_back();
        }
        FAnswer->AppendText(lines, counter);
        lines.emplace_back();
        FExplanation->AppendText(lines, counter);
        lines.emplace_back();
    }
    // The counter advances only for a question actually written, so skipped incomplete questions
    // leave no gap in the numbering.
    ++counter;
}

bool TQuestion::Find(const std::string& text, int options) const {
    // The search stops at the first part that contains the text.
    if (TTextArea::Find(text, options))
        return true;
    for (const auto& choice : FChoices)
        if (choice->Find(text, options))
            return true;
    if (FAnswer->Find(text, options))
        return true;
    return FExplanation->Find(text, options);
}
