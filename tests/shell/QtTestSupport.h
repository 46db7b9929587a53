#pragma once
// What the tests of the Qt pieces share: one QApplication for the whole test program (on the
// offscreen platform unless the environment chooses another), and a dialog service that
// records every request and answers from a script.
#include "shell/QtDialogService.h"
#include "tests/support/FileSupport.h"

#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TScriptedDialogs : public IDialogService {
public:
    struct TCall {
        std::string Kind; // "message", "open", "save", "folder"
        QWidget* Owner = nullptr;
        std::string Text, Caption; // message: text and caption; folder: title
        unsigned Style = 0;
        TFileDialogRequest Request;
        std::filesystem::path InitialFolder;
    };

    TScriptedDialogs() { SetDialogService(this); }
    ~TScriptedDialogs() override { SetDialogService(nullptr); }

    // Expects exactly one message box, with text and style, or none when text is nullptr.
    void ExpectOneMessage(const char* text, unsigned style) const;

    std::vector<TCall> Calls;
    std::deque<int> Buttons;                 // answers of the message boxes; IDOK when empty
    std::deque<std::filesystem::path> Paths; // answers of the file and folder dialogs; empty: cancel

    int ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                    unsigned style) override;
    std::filesystem::path GetOpenFileName(QWidget* owner, const TFileDialogRequest& request) override;
    std::filesystem::path GetSaveFileName(QWidget* owner, const TFileDialogRequest& request) override;
    std::filesystem::path BrowseForFolder(QWidget* owner, const std::string& title,
                                          const std::filesystem::path& initialFolder) override;

private:
    std::filesystem::path NextPath();
};

// The control of that name inside form; throws when there is none.
template <class T> T& Child(QWidget& form, const char* name) {
    T* child = form.findChild<T*>(name);
    if (!child)
        throw std::runtime_error(std::string("no control ") + name);
    return *child;
}

// Runs action while the next modal dialog is open: action gets that dialog.
void WhenModalOpens(const std::function<void(QWidget&)>& action);

// Runs the event loop until done() holds or timeoutMs pass; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
