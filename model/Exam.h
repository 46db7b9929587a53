#pragma once
// The parsed exam: the description before the first question and the questions, built by
// scanning the whole source text. The exam also builds the exam tree, searches from element
// to element, and writes itself as normalized text or as RTF.
//
// TExamAsyncRunner does an import or a save on a worker thread and posts its completion
// message when done (platform/AsyncRunner.h); the desktop window and the console front end
// both go through it.
#include "model/Description.h"
#include "model/ExamTree.h"
#include "model/PlatformExport.h"
#include "model/Question.h"
#include "platform/AsyncRunner.h"
#include "platform/Lines.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRegExpr;
class TFormatterSettings;
class TLocalizationStore;
class TRichDocument;
class IMessageTarget;
struct TRVStyle;

class TExam;

// (sender, position, maximum); never called with a maximum of 0.
using TExamProgressEvent = std::function<void(TExam& sender, std::int32_t position, std::int32_t maximum)>;
using TExamStatusEvent = std::function<void(TExam& sender, const std::string& text)>;

class TExam {
public:
    TExam();
    ~TExam();
    TExam(const TExam&) = delete;
    TExam& operator=(const TExam&) = delete;

    // Set by the creator before the first scan; not owned.
    const TFormatterSettings* Settings = nullptr;
    // Where the status texts come from; not owned. Without one the program-wide store is
    // asked, and without that the compiled-in English text.
    const TLocalizationStore* Localization = nullptr;
    // Raised on the thread that scans or saves: a handler that touches a window must hand
    // the change over to the window's thread. Progress comes once per source line.
    // A source that is not UTF-8 is Windows-1252 (the text of a PDF import), rather than
    // written in the page that CodePage names.
    bool SourceInWindows1252 = false;
    TExamProgressEvent OnProgress;
    TExamStatusEvent OnStatus;

    // Builds description and questions from lines, which it uses up: the text areas take
    // the lines over, so afterwards lines holds nothing worth reading.
    // Raises for an invalid pattern or a format index outside the list.
    void Scan(TStrings& lines);
    // Reads the file's bytes as single-byte text, splits them into lines and scans them.
    // Raises EFileError when the file cannot be read.
    void LoadFromFile(const std::filesystem::path& fileName);
    // Adds the root node "Exam" with one child per question, expands and selects the root.
    void FillTree(IExamTree& treeView);
    // The next (soDown) or previous element after the selected node that contains text; the
    // elements are the description and then the questions. nullptr when there is none.
    TTextArea* FindNext(const std::string& text, int options, const IExamTree& treeView) const;
    // One question from block, numbered by its position; a block without text is ignored.
    void AddQuestion(TStrings& block);

    // The saves report failure as false and keep what went wrong in LastError. A file that
    // exists stays as it was unless the whole save succeeded.
    bool SaveToTxt(const std::filesystem::path& fileName);
    bool SaveToRtf(const TRVStyle& style, const std::filesystem::path& fileName);
    // The export content as rich text; false when an error occurred (document then holds
    // what was added before it).
    bool BuildDocument(TRichDocument& document);

    IExamTree::TNode RootNode() const { return FRootNode; }
    TRegExpr& RegExpr() const { return *FRegExpr; }
    TDescription* Description() const { return FDescription.get(); }
    int QuestionCount() const { return static_cast<int>(FQuestions.size()); }
    TQuestion& Question(int index) const { return *FQuestions.at(static_cast<std::size_t>(index)); }
    int MaxLineLength() const { return FMaxLineLength; }
    const std::string& QuestionNumberPattern() const { return FQuestionNumberPattern; }
    // What the style recognition found ("QUESTION n / A. / Correct Answer:"); empty after a
    // classic scan.
    const std::string& RecognisedStyle() const { return FRecognisedStyle; }
    const std::string& LastError() const { return FLastError; }
    // The code page of the exam's text, chosen by the last scan (see TFormatterSettings::CodePage),
    // and how many of the source's characters became '?' in it for want of a stand-in.
    int CodePage() const { return FCodePage; }
    std::size_t UnfitCharacters() const { return FUnfitCharacters; }
    // How the status bar and orvanec's summary line end, in UTF-8: ", style: S" when the style
    // was recognised (S quotes the dump's labels), then ", code page: P" unless the text is
    // Windows-1252 with everything in it, and ", unfit characters: N" when some became '?'.
    // Empty after a classic scan of Windows-1252 text.
    std::string ScanSummary() const;

    // The status text for key from the store in use.
    std::string StatusText(std::string_view key) const;

private:
    const TFormatterSettings& RequireSettings() const;
    std::string ChoosePattern(const TStrings& lines) const;
    // The scan with style recognition; false when it found no question start, and the
    // classic scan goes on with lines as they were, only converted when they were UTF-8.
    bool ScanRecognised(TStrings& lines);
    // Puts the source's lines into the exam's code page, once per scan.
    void ConvertSource(TStrings& lines);
    void ReportProgress(std::int32_t position, std::int32_t maximum);
    void ReportStatus(const std::string& text);
    // The element position of a tree node: -1 for the root, the question index, or -2 for
    // a node that is neither.
    int PositionOf(const IExamTree& treeView, IExamTree::TNode node) const;

    IExamTree::TNode FRootNode = nullptr; // owned by the tree
    std::unique_ptr<TRegExpr> FRegExpr;
    std::unique_ptr<TDescription> FDescription;
    std::vector<std::unique_ptr<TQuestion>> FQuestions;
    int FMaxLineLength = 0;
    std::string FQuestionNumberPattern;
    std::string FRecognisedStyle;
    std::string FLastError;
    int FCodePage = 1252;
    std::size_t FUnfitCharacters = 0;
    bool FConverted = false;
};

class TExamAsyncRunner : public TAsyncRunner {
public:
    // OpSaveToPlatform writes the learning-platform format TargetFileName's extension names.
    enum : std::uint8_t { OpImport = 0, OpSaveToTxt = 1, OpSaveToRtf = 2, OpSaveToPlatform = 3 };

    // createSuspended false starts the thread at once, so every field it uses must then
    // already be right; the program always creates it suspended and calls Start.
    TExamAsyncRunner(bool createSuspended, IMessageTarget* messageTarget);
    ~TExamAsyncRunner() override;

    TExam* Exam = nullptr;         // not owned
    IExamTree* ExamTree = nullptr; // not owned
    std::uint8_t Operation = OpImport;
    std::filesystem::path SourceFileName;
    std::filesystem::path TargetFileName;
    const TRVStyle* Style = nullptr; // not owned; the default style sheet when none
    // What a platform save wrote and left out; its category is named after SourceFileName
    // (after TargetFileName when that is empty).
    TPlatformExportResult PlatformResult;

protected:
    bool Run() override;
};
