#pragma once
// What the source file controller needs of the main window, in one interface: its tree, its
// two text views, the status bar, the panes it shows and hides, the progress window and the
// window itself. The desktop window implements it on its widgets; the controller stays free
// of any widget library. Where there is no window (a test, a controller not yet attached),
// TNullSourceFileView stands in, so the controller never asks whether a view is there.
//
// Every call is made on the user-interface thread, except PostStatus and PostProgress, which
// the workers make through the controller's status and progress handlers, and the calls on
// Tree(), which the workers make while they fill it: the first two must not wait for the
// user-interface thread, only hand the value over.
#include "model/ExamTree.h"
#include "model/MemoryExamTree.h"
#include "platform/RichDocument.h"

#include <filesystem>
#include <functional>
#include <string>

struct TRVStyle;

class ISourceFileView {
public:
    virtual ~ISourceFileView() = default;

    // The window.
    virtual void SetTitle(const std::string& title) = 0;       // caption and application title
    virtual void ShowError(const std::string& text) = 0;       // an error box over the window
    virtual void ShowInformation(const std::string& text) = 0; // an information box over it
    virtual void SetBusyCursor(bool busy) = 0;                 // hourglass or the default cursor
    virtual void AddRecentFile(const std::filesystem::path& file) = 0;

    // The panes of a loaded exam: the tree and the right panel with their splitter, shown or
    // hidden together; shown, the tree takes the keyboard focus when it can.
    virtual void SetPanesVisible(bool visible) = 0;
    // The tree and both text views, disabled while a worker runs.
    virtual void SetPanesEnabled(bool enabled) = 0;

    // The status bar's first panel, repainted at once; a text still on its way from PostStatus
    // is dropped, so it cannot overwrite this one later.
    virtual void SetStatus(const std::string& text) = 0;
    // The same for a text in UTF-8, which may quote the dump in any script.
    virtual void SetStatusUtf8(const std::string& text) = 0;
    // From any thread, without waiting: the newest text reaches the panel soon after.
    virtual void PostStatus(const std::string& text) = 0;
    // The number of questions and of incomplete ones beside the first panel; negative
    // questions: nothing loaded, the panel is emptied.
    virtual void SetCounts(int questions, int incomplete) = 0;

    // The window shown, not modal, while a worker runs; its Cancel button calls onCancel.
    virtual void ShowProgress(std::function<void()> onCancel) = 0;
    // From any thread, without waiting: position of count done reaches the bar soon after.
    virtual void PostProgress(int position, int count) = 0;
    virtual void HideProgress() = 0;

    // The exam tree. Its calls may come from a worker thread (see IExamTree's adapters).
    virtual IExamTree& Tree() = 0;
    virtual void ClearTree() = 0;
    // Runs on the user-interface thread whenever the selected node changes (nullptr: none).
    virtual void SetOnSelectionChange(std::function<void(IExamTree::TNode node)> handler) = 0;

    // The element shown: its formatted text and its text as the dump had it. The controller
    // fills the two documents between ClearElement and ShowElement.
    virtual TRichDocument& FormattedDocument() = 0;
    virtual TRichDocument& OriginalDocument() = 0;
    virtual void ClearElement() = 0; // both documents and what is shown
    virtual void ShowElement() = 0;  // both documents shown anew, from their tops
    // Looks for text in the formatted view from its start (options has soDown) or its end
    // (options: soMatchCase, soDown, soWholeWord) and selects the match; false when none.
    virtual bool FindInElement(const std::string& text, int options) = 0;
    // The style sheet the views and the RTF export share; nullptr: the default one.
    virtual const TRVStyle* Style() const = 0;
};

// A window that shows nothing: every call does nothing, the tree is kept in memory and the
// two documents are filled and dropped. Tests derive from it to watch the calls they check.
class TNullSourceFileView : public ISourceFileView {
public:
    void SetTitle(const std::string&) override {}
    void ShowError(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
    void SetBusyCursor(bool) override {}
    void AddRecentFile(const std::filesystem::path&) override {}
    void SetPanesVisible(bool) override {}
    void SetPanesEnabled(bool) override {}
    void SetStatus(const std::string&) override {}
    void SetStatusUtf8(const std::string&) override {}
    void PostStatus(const std::string&) override {}
    void SetCounts(int, int) override {}
    void ShowProgress(std::function<void()>) override {}
    void PostProgress(int, int) override {}
    void HideProgress() override {}
    IExamTree& Tree() override { return FTree; }
    void ClearTree() override { FTree.Clear(); }
    void SetOnSelectionChange(std::function<void(IExamTree::TNode)>) override {}
    TRichDocument& FormattedDocument() override { return FFormatted; }
    TRichDocument& OriginalDocument() override { return FOriginal; }
    void ClearElement() override {
        FFormatted.Clear();
        FOriginal.Clear();
    }
    void ShowElement() override {}
    bool FindInElement(const std::string&, int) override { return false; }
    const TRVStyle* Style() const override { return nullptr; }

protected:
    TMemoryExamTree FTree;
    TRichDocument FFormatted;
    TRichDocument FOriginal;
};
