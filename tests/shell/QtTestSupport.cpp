/*
 * Creates one QApplication for the whole test program through a gtest global environment, choosing
 * the offscreen platform unless QT_QPA_PLATFORM is already set. It also implements the scripted
 * dialog service and the waiting helpers. TScriptedDialogs records every request in Calls and
 * answers from Buttons and Paths in order. WaitUntil and WhenModalOpens both rely on that
 * application's event loop.
 */
#include "QtTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they are members that live as long as
        // FApp. FName is a writable array because argv holds char*.
        FApp = std::make_unique<QApplication>(FArgc, FArgv);
    }
    void TearDown() override { FApp.reset(); }

private:
    int FArgc = 1;
    char FName[16] = "orvane_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApp;
};

// The variable exists for its initializer, which registers the environment before the tests run;
// gtest takes ownership of the object.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace

int TScriptedDialogs::ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                                  unsigned style) {
    TCall call;
    call.Kind = "message";
    call.Owner = owner;
    call.Text = text;
    call.Caption = caption;
    call.Style = style;
    Calls.push_back(call);
    // With no scripted answer left, every message box is answered with IDOK.
    if (Buttons.empty())
        return IDOK;
    const int button = Buttons.front();
    Buttons.pop_front();
    return button;
}

std::filesystem::path TScriptedDialogs::NextPath() {
    if (Paths.empty())
        return {};
    std::filesystem::path path = Paths.front();
    Paths.pop_front();
    return path;
}

std::filesystem::path TScriptedDialogs::GetOpenFileName(QWidget* owner, const TFileDialogRequest& request) {
    // Only the fields a dialog has are filled: the title goes into Text, while Caption and Style
    // stay empty.
    Calls.push_back(TCall{"open", owner, request.Title, {}, 0, request, {}});
    return NextPath();
}

std::filesystem::path TScriptedDialogs::GetSaveFileName(QWidget* owner, const TFileDialogRequest& request) {
    Calls.push_back(TCall{"save", owner, request.Title, {}, 0, request, {}});
    return NextPath();
}

std::filesystem::path TScriptedDialogs::BrowseForFolder(QWidget* owner, const std::string& title,
                                                        const std::filesystem::path& initialFolder) {
    Calls.push_back(TCall{"folder", owner, title, {}, 0, {}, initialFolder});
    return NextPath();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Each pass handles events for up to 20 ms and then sleeps 1 ms, so done() is called many
    // times and must tolerate repeated calls.
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // done() is checked once more, so a condition that came true right at the deadline still
    // counts.
    return done();
}

void WhenModalOpens(const std::function<void(QWidget&)>& action) {
    // A zero timer fires on the next event loop pass, which is the modal dialog's own loop once it
    // has opened. ASSERT_NE returns only from this lambda.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(*modal);
    });
}

void TScriptedDialogs::ExpectOneMessage(const char* text, unsigned style) const {
    // A null text means no call of any kind, not only no message.
    if (!text) {
        EXPECT_TRUE(Calls.empty());
        return;
    }
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Kind, "message");
    EXPECT_EQ(Calls[0].Text, text);
    EXPECT_EQ(Calls[0].Style, style);
}
