#include "model/Exam.h"

#include "model/ExamRoutines.h"
#include "model/StyleRecognizer.h"
#include "platform/Ascii.h"
#include "platform/CodePage.h"
#include "platform/MessageTarget.h"
#include "platform/RegExpr.h"
#include "platform/RichDocument.h"
#include "platform/RtfWriter.h"
#include "platform/ScopeExit.h"
#include "settings/FormatterSettings.h"
#include "shell/FormatterLocalizationStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets a question's Exporting for the time one question is written, and clears it again
// however the writing ends: after a failed save the exam must still show as before.
auto Exporting(TQuestion& question) {
    question.SetExporting(true);
    return TScopeExit([&question] { question.SetExporting(false); });
}

// The compiled-in English text, for exams whose creator set no store (tests, tools).
const TLocalizationStore& EnglishStore() {
    static const TFormatterLocalizationStore store{std::filesystem::path()};
    return store;
}

constexpr const char* RootCaption = "Exam";

// Whether line holds the question marker anywhere, in any letter case. The marker is plain
// ASCII without special characters, so this is what a caseless match of it finds.
bool ContainsMarker(std::string_view line) {
    const std::string_view marker = TExamRoutines::QuestionMarker;
    if (line.size() < marker.size())
        return false;
    for (std::size_t i = line.find('&'); i != std::string_view::npos && i + marker.size() <= line.size();
         i = line.find('&', i + 1)) {
        std::size_t k = 1;
        while (k < marker.size() && LowerAscii(line[i + k]) == LowerAscii(marker[k]))
            ++k;
        if (k == marker.size())
            return true;
    }
    return false;
}

} // namespace

TExam::TExam() : FRegExpr(std::make_unique<TRegExpr>()) {
    // User patterns (question numbers, page numbers, answers) match in any letter case.
    FRegExpr->SetModifierI(true);
}

TExam::~TExam() = default;

const TFormatterSettings& TExam::RequireSettings() const {
    if (!Settings)
        throw std::logic_error("the exam has no settings");
    return *Settings;
}

std::string TExam::StatusText(std::string_view key) const {
    if (Localization)
        return Localization->GetText(key);
    if (FormatterLocalization)
        return FormatterLocalization->GetText(key);
    return EnglishStore().GetText(key);
}

void TExam::ReportProgress(std::int32_t position, std::int32_t maximum) {
    if (OnProgress && maximum != 0)
        OnProgress(*this, position, maximum);
}

void TExam::ReportStatus(const std::string& text) {
    if (OnStatus)
        OnStatus(*this, text);
}

std::string TExam::ChoosePattern(const TStrings& lines) const {
    const TFormatterSettings& settings = *Settings;
    std::string pattern;
    if (settings.AutoSelectQNFormat)
        pattern = TExamRoutines::SelectQuestionNumberFormat(lines, settings.QuestionNumberFormats, *FRegExpr);
    if (!pattern.empty())
        return pattern;
    const std::int32_t index = settings.SelectedQuestionNumberFormatIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= settings.QuestionNumberFormats.size())
        throw std::out_of_range("question number format " + std::to_string(index) +
                                " is not in the list of " +
                                std::to_string(settings.QuestionNumberFormats.size()) + " formats");
    const std::string& format = settings.QuestionNumberFormats[static_cast<std::size_t>(index)];
    pattern = TExamRoutines::HasNumberMask(format) ? TExamRoutines::MaskToRegExpr(format) : format;
    if (pattern.empty())
        throw ERegExpr("question number format " + std::to_string(index) + " is empty");
    return pattern;
}

std::string TExam::ScanSummary() const {
    std::string summary;
    if (!FRecognisedStyle.empty())
        summary += ", style: " + ToUtf8(FRecognisedStyle, FCodePage);
    // The classic page goes without saying; any other is named, with what it could not hold.
    if (FCodePage != CpWindows1252 || FUnfitCharacters != 0)
        summary += ", code page: " + CodePageName(FCodePage);
    if (FUnfitCharacters != 0)
        summary += ", unfit characters: " + std::to_string(FUnfitCharacters);
    return summary;
}

void TExam::ConvertSource(TStrings& lines) {
    const TFormatterSettings& settings = *Settings;
    if (FConverted) {
        // The classic scan looks at the text once more after the style recognition; so it
        // still does, for the classic page.
        if (FCodePage == CpWindows1252 && settings.CodePage == 0 && TExamRoutines::IsUtf8(lines))
            TExamRoutines::Utf8ToAnsiLines(lines);
        return;
    }
    FConverted = true;
    const bool utf8 = TExamRoutines::IsUtf8(lines);
    if (settings.CodePage == 0) {
        FCodePage = TExamRoutines::ChooseCodePage(lines, utf8);
        if (FCodePage == CpWindows1252) {
            if (utf8)
                TExamRoutines::Utf8ToAnsiLines(lines);
        } else {
            TExamRoutines::ConvertSourceLines(lines, FCodePage, FUnfitCharacters, SourceInWindows1252, utf8);
        }
    } else {
        FCodePage = settings.CodePage;
        TExamRoutines::ConvertSourceLines(lines, FCodePage, FUnfitCharacters, SourceInWindows1252, utf8);
    }
    FRegExpr->SetCodePage(FCodePage);
}

void TExam::Scan(TStrings& lines) {
    const TFormatterSettings& settings = RequireSettings();
    ReportStatus(StatusText("STATUS_BAR_MESSAGE_SCANNING"));
    // The replacements and the format choice see the source's own bytes, as they always did.
    FCodePage = CpWindows1252;
    FUnfitCharacters = 0;
    FConverted = false;
    FRegExpr->SetCodePage(CpWindows1252);
    TExamRoutines::Preprocess(lines, settings);
    FRecognisedStyle.clear();
    if (settings.AutoDetectStyle && ScanRecognised(lines))
        return;

    const std::string pattern = ChoosePattern(lines);
    FQuestionNumberPattern = pattern;
    // The replacements and the format choice have seen the text as it came.
    ConvertSource(lines);
    try {
        TExamRoutines::MarkQuestionNumbers(*FRegExpr, pattern, lines);
    } catch (const ERegExpr& e) {
        // The engine's message alone does not say which of the user's patterns it means.
        throw ERegExpr("invalid question number pattern \"" + pattern + "\": " + e.what());
    }
    FMaxLineLength = TExamRoutines::GetMaxLineLength(*FRegExpr, lines);

    const std::size_t n = lines.size();
    const auto maximum = static_cast<std::int32_t>(n) - 1;

    TStrings block;
    std::size_t i = 0;
    for (; i < n && !ContainsMarker(lines[i]); ++i) {
        block.push_back(std::move(lines[i]));
        ReportProgress(static_cast<std::int32_t>(i), maximum);
    }
    FDescription = TDescription::Create(block, settings, *FRegExpr, FMaxLineLength);
    block.clear();
    FQuestions.clear();

    for (; i < n; ++i) {
        if (ContainsMarker(lines[i])) {
            AddQuestion(block);
            block.clear();
        } else {
            block.push_back(std::move(lines[i]));
            ReportProgress(static_cast<std::int32_t>(i), maximum);
        }
    }
    AddQuestion(block);
    block.clear();
}

bool TExam::ScanRecognised(TStrings& lines) {
    const TFormatterSettings& settings = *Settings;
    // Decided on the text as it came, as the classic scan does; the recognition reads labels
    // with accents in either encoding, so it may as well see the converted text.
    ConvertSource(lines);
    TRecognisedDump dump = TStyleRecognizer::Recognise(lines, settings, *FRegExpr);
    if (!dump.Recognised)
        return false;
    FQuestionNumberPattern = dump.QuestionPattern;
    FRecognisedStyle = dump.Style;
    lines.clear();

    // The longest ordinary line, over the text the questions were cut from.
    FMaxLineLength = TExamRoutines::GetMaxLineLength(*FRegExpr, dump.Description);
    for (const TRecognisedQuestion& q : dump.Questions)
        FMaxLineLength = std::max(FMaxLineLength, TExamRoutines::GetMaxLineLength(*FRegExpr, q.Block));

    FDescription = TDescription::Create(dump.Description, settings, *FRegExpr, FMaxLineLength);
    FQuestions.clear();
    const auto maximum = static_cast<std::int32_t>(dump.Questions.size()) - 1;
    for (std::size_t k = 0; k < dump.Questions.size(); ++k) {
        TRecognisedQuestion& q = dump.Questions[k];
        bool empty = true;
        for (const std::string& line : q.Block)
            empty = empty && IsBlank(line);
        if (!empty) {
            FQuestions.push_back(TQuestion::CreateRecognised(q, settings, *FRegExpr, FMaxLineLength));
            FQuestions.back()->SetNumber(QuestionCount());
        }
        q = TRecognisedQuestion(); // its text lives on in the question now
        ReportProgress(static_cast<std::int32_t>(k), maximum);
    }
    return true;
}

void TExam::AddQuestion(TStrings& block) {
    // A block of blank lines counts as empty: two question numbers in a row leave one (the
    // line break that separates their markers), and it must not become an empty question.
    bool empty = true;
    for (const std::string& line : block)
        empty = empty && IsBlank(line);
    if (empty)
        return;
    FQuestions.push_back(TQuestion::Create(block, RequireSettings(), *FRegExpr, FMaxLineLength));
    FQuestions.back()->SetNumber(QuestionCount());
}

void TExam::LoadFromFile(const std::filesystem::path& fileName) {
    TStrings lines = SplitLines(ReadRegularFile(fileName));
    Scan(lines);
}

void TExam::FillTree(IExamTree& treeView) {
    ReportStatus(StatusText("STATUS_BAR_MESSAGE_FILL_TREEVIEW"));
    FRootNode = treeView.AddNode(nullptr, RootCaption, nullptr);
    for (const auto& question : FQuestions)
        question->AddToTree(treeView, FRootNode);
    // The root shows the description, and a search hit in the description selects it.
    if (FDescription)
        FDescription->SetNode(FRootNode);
    treeView.Expand(FRootNode);
    treeView.Select(FRootNode);
}

int TExam::PositionOf(const IExamTree& treeView, IExamTree::TNode node) const {
    const TTextArea* data = treeView.Data(node);
    if (data == nullptr || (FDescription && data == FDescription.get()))
        return -1;
    for (std::size_t k = 0; k < FQuestions.size(); ++k)
        if (FQuestions[k].get() == data)
            return static_cast<int>(k);
    return -2;
}

TTextArea* TExam::FindNext(const std::string& text, int options, const IExamTree& treeView) const {
    const IExamTree::TNode selected = treeView.Selected();
    if (!selected)
        return nullptr;
    const int position = PositionOf(treeView, selected);
    if (position == -2)
        return nullptr;
    const int count = QuestionCount();
    if (options & soDown) {
        for (int k = position + 1; k < count; ++k)
            if (FQuestions[static_cast<std::size_t>(k)]->Find(text, options))
                return FQuestions[static_cast<std::size_t>(k)].get();
        return nullptr;
    }
    if (position < 0)
        return nullptr;
    if (position == 0)
        return FDescription && FDescription->Find(text, options) ? FDescription.get() : nullptr;
    // From a later question the search stops after the first question: the description is
    // reached only from the first question itself.
    for (int k = position - 1; k >= 0; --k)
        if (FQuestions[static_cast<std::size_t>(k)]->Find(text, options))
            return FQuestions[static_cast<std::size_t>(k)].get();
    return nullptr;
}

bool TExam::SaveToTxt(const std::filesystem::path& fileName) {
    FLastError.clear();
    ReportStatus(StatusText("SAVING_TO_TXT"));
    try {
        const TFormatterSettings& settings = RequireSettings();
        int counter = 1;
        TStrings lines;
        if (settings.ExportDescription) {
            if (FDescription)
                FDescription->AppendText(lines, counter);
            else
                lines.emplace_back();
        }
        const auto maximum = static_cast<std::int32_t>(FQuestions.size()) - 1;
        for (std::size_t k = 0; k < FQuestions.size(); ++k) {
            {
                const auto exporting = Exporting(*FQuestions[k]);
                FQuestions[k]->AppendText(lines, counter);
            }
            ReportProgress(static_cast<std::int32_t>(k), maximum);
        }
        // A UTF-8 file says so with a byte-order mark, which Windows programs need to read it.
        if (FCodePage == CpUtf8)
            SaveTextToFile(fileName, "\xEF\xBB\xBF" + LinesText(lines));
        else
            SaveLinesToFile(fileName, lines);
        return true;
    } catch (const std::exception& e) {
        FLastError = e.what();
        return false;
    }
}

bool TExam::BuildDocument(TRichDocument& document) {
    try {
        const TFormatterSettings& settings = RequireSettings();
        document.CodePage = FCodePage;
        if (settings.ExportDescription && FDescription)
            FDescription->Render(*FRegExpr, document, true);
        const auto maximum = static_cast<std::int32_t>(FQuestions.size()) - 1;
        for (std::size_t k = 0; k < FQuestions.size(); ++k) {
            {
                const auto exporting = Exporting(*FQuestions[k]);
                FQuestions[k]->Render(*FRegExpr, document, false);
            }
            ReportProgress(static_cast<std::int32_t>(k), maximum);
        }
        return true;
    } catch (const std::exception& e) {
        FLastError = e.what();
        return false;
    }
}

bool TExam::SaveToRtf(const TRVStyle& style, const std::filesystem::path& fileName) {
    FLastError.clear();
    ReportStatus(StatusText("SAVING_TO_RTF"));
    TRichDocument document;
    if (!BuildDocument(document))
        return false;
    try {
        SaveDocumentToRtf(document, fileName, style);
        return true;
    } catch (const std::exception& e) {
        FLastError = e.what();
        return false;
    }
}

TExamAsyncRunner::TExamAsyncRunner(bool createSuspended, IMessageTarget* messageTarget)
    : TAsyncRunner(messageTarget) {
    if (!createSuspended)
        Start();
}

// Execute reads our fields, which go before the base class would wait for the thread.
TExamAsyncRunner::~TExamAsyncRunner() {
    WaitFor();
}

bool TExamAsyncRunner::Run() {
    if (!Exam)
        throw std::logic_error("the runner has no exam");
    switch (Operation) {
    case OpImport:
        if (!ExamTree)
            throw std::logic_error("the runner has no exam tree");
        Exam->LoadFromFile(SourceFileName);
        Exam->FillTree(*ExamTree);
        return true;
    case OpSaveToTxt:
        if (Exam->SaveToTxt(TargetFileName))
            return true;
        ErrorMessage = Exam->LastError();
        return false;
    case OpSaveToRtf: {
        const TRVStyle defaultStyle;
        if (Exam->SaveToRtf(Style ? *Style : defaultStyle, TargetFileName))
            return true;
        ErrorMessage = Exam->LastError();
        return false;
    }
    case OpSaveToPlatform:
        PlatformResult = SaveToPlatform(*Exam, TargetFileName,
                                        CategoryOf(SourceFileName.empty() ? TargetFileName : SourceFileName));
        return true;
    default:
        ErrorMessage = "unknown operation " + std::to_string(Operation);
        return false;
    }
}
