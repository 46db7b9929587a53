#pragma once
// What the source file controller needs of the main window: its tree, its two text views, the
// status bar, the panes it shows and hides, the progress window and the window itself. The
// desktop window implements these on its widgets; the controller stays free of any widget
// library, and a test can stand in for the window.
//
// Every call is made on the user-interface thread, except the two Post calls, which the
// workers make through the controller's progress and status handlers: they must not wait for
// the user-interface thread, only hand the value over.
#include "model/ExamTree.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class TRichDocument;
struct TRVStyle;

// A pane the controller shows, hides, enables and disables.
class IViewControl {
public:
    virtual ~IViewControl() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// A rich-text view: filled through its document, then formatted.
class IRichTextView : public IViewControl {
public:
    virtual TRichDocument& Document() = 0;
    virtual const TRVStyle& Style() const = 0; // the style sheet the views and the RTF export share
    virtual void Clear() = 0;                  // the document and what is shown
    virtual void Format() = 0;                 // shows the document anew
    virtual void ScrollToTop() = 0;
    virtual void SetCaretToStart() = 0;
    virtual void SetCaretToEnd() = 0;
    // Looks for text from the caret (options: soMatchCase, soDown, soWholeWord) and selects the
    // match; false when there is none.
    virtual bool SearchText(const std::string& text, int options) = 0;
};

// The exam tree control.
class ISourceTreeView : public IViewControl {
public:
    // The nodes, as the workers fill them: its calls may come from a worker thread, and are
    // carried out on the user-interface thread while the worker waits.
    virtual IExamTree& Nodes() = 0;
    virtual void Clear() = 0;
    virtual bool CanFocus() const = 0; // visible and enabled
    virtual void SetFocus() = 0;
    // Runs on the user-interface thread whenever the selected node changes (nullptr: none).
    virtual void SetOnSelectionChange(std::function<void(IExamTree::TNode node)> handler) = 0;
};

class IStatusBar {
public:
    virtual ~IStatusBar() = default;
    // The first panel's text, repainted at once; a text still on its way from PostText is
    // dropped, so it cannot overwrite this one later.
    virtual void SetText(const std::string& text) = 0;
    // The same for a text in UTF-8, which may quote the dump in any script; a bar that shows
    // Windows-1252 alone gets it with stand-ins.
    virtual void SetTextUtf8(const std::string& text);
    // From any thread, without waiting: the newest text reaches the panel soon after.
    virtual void PostText(const std::string& text) = 0;
    // The number of questions and of incomplete ones beside the first panel; negative
    // questions: nothing loaded, the panel is emptied.
    virtual void SetCounts(int questions, int incomplete) {
        (void)questions;
        (void)incomplete;
    }
};

// The window shown while a worker runs; freed when the work ends.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    virtual int Maximum() const = 0; // the bar's maximum
    // From any thread, without waiting: the newest position reaches the bar soon after.
    virtual void PostPosition(int position) = 0;
    // What its Cancel button does; a window without one never calls it.
    virtual void SetOnCancel(std::function<void()> handler) { (void)handler; }
};

// The recently-used files list.
class IRecentFiles {
public:
    virtual ~IRecentFiles() = default;
    virtual void AddItem(const std::filesystem::path& file) = 0;
};

// The main window itself.
class ISourceFileWindow {
public:
    virtual ~ISourceFileWindow() = default;
    // Created, shown without being modal, on top of the main window.
    virtual std::unique_ptr<IProgressWindow> CreateProgressWindow() = 0;
    virtual void SetBusyCursor(bool busy) = 0;                 // hourglass or the default cursor
    virtual void SetTitle(const std::string& title) = 0;       // window caption and application title
    virtual void ShowError(const std::string& text) = 0;       // an error box over the window
    virtual void ShowInformation(const std::string& text) = 0; // an information box over it
};
