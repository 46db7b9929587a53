// The source file controller against a window that records what it is asked: the busy state
// around the workers, what a finished import shows, what the failures and a cancel leave, and
// the search. The real window's widgets are checked in the shell tests.
#include "import/SourceFile.h"

#include "model/Exam.h"
#include "model/TextArea.h"
#include "platform/MessageTarget.h"
#include "settings/FormatterSettings.h"
#include "tests/support/FileSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The completion messages, handed from the worker to the test's thread as the window's event
// queue would.
class TMessageQueue : public IMessageTarget {
public:
    void Post(unsigned messageId, std::intptr_t wParam, std::intptr_t) override {
        std::lock_guard lock(FLock);
        FMessages.push_back({messageId, wParam});
        FPosted.notify_all();
    }

    // Waits for the next message and hands it to source as the window does; false when none
    // came in time.
    bool Deliver(TSourceFile& source) {
        std::unique_lock lock(FLock);
        if (!FPosted.wait_for(lock, std::chrono::seconds(60), [this] { return !FMessages.empty(); }))
            return false;
        const auto [id, result] = FMessages.front();
        FMessages.pop_front();
        lock.unlock();
        if (id == WM_EXAM_TASK_DONE)
            source.ExamTaskDone(result);
        else if (id == WM_PDF_IMPORT_DONE)
            source.PDFImportDone(result);
        return true;
    }

private:
    std::mutex FLock;
    std::condition_variable FPosted;
    std::deque<std::pair<unsigned, std::intptr_t>> FMessages;
};

// The window: every call the tests check goes into a log, in order.
class TRecordingView : public TNullSourceFileView {
public:
    std::vector<std::string> Log;
    std::vector<std::string> Errors, Informations;
    std::string Title, Status;
    std::vector<fs::path> RecentFiles;
    int Questions = -2, Incomplete = -2;
    std::string Searched;
    std::function<void(IExamTree::TNode)> OnSelection;
    // Called on the worker thread at the first progress report, before it goes on.
    std::function<void()> AtFirstProgress;

    void SetTitle(const std::string& title) override { Title = title; }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ShowInformation(const std::string& text) override { Informations.push_back(text); }
    void AddRecentFile(const fs::path& file) override { RecentFiles.push_back(file); }
    void SetPanesVisible(bool visible) override { Log.push_back(visible ? "panes shown" : "panes hidden"); }
    void SetPanesEnabled(bool enabled) override { Log.push_back(enabled ? "panes enabled" : "panes disabled"); }
    void SetStatus(const std::string& text) override { Status = text; }
    void SetStatusUtf8(const std::string& text) override { Status = text; }
    void SetCounts(int questions, int incomplete) override {
        Questions = questions;
        Incomplete = incomplete;
    }
    void ShowProgress(std::function<void()>) override { Log.push_back("progress shown"); }
    void HideProgress() override { Log.push_back("progress hidden"); }
    void PostProgress(int, int) override {
        if (AtFirstProgress)
            std::exchange(AtFirstProgress, nullptr)();
    }
    void SetOnSelectionChange(std::function<void(IExamTree::TNode)> handler) override {
        OnSelection = std::move(handler);
    }
    bool FindInElement(const std::string& text, int) override {
        Searched = text;
        return true;
    }
    TMemoryExamTree& Nodes() { return FTree; }
};

// Three questions, the second without choices or answer; "alpha" in the second and third.
const std::string ExamText = ReadFile(fs::path(ORVANE_FIXTURES) / "model" / "three-questions.txt");

class SourceFileTest : public ::testing::Test {
protected:
    SourceFileTest() {
        FSource.SetView(FView);
        FSettings.QuestionNumberFormats = DefaultQuestionNumberFormats();
        FSource.Settings = &FSettings;
        FSource.MessageTarget = &FMessages;
        FSource.WorkFolder = FFolder / "work";
        FExam = FFolder / "exam.txt";
        WriteFile(FExam, ExamText);
    }

    // Opens file and lets its worker finish.
    void Import(const fs::path& file) {
        FSource.Open(file);
        ASSERT_TRUE(FSource.Busy());
        ASSERT_TRUE(FMessages.Deliver(FSource));
        ASSERT_FALSE(FSource.Busy());
    }
    void Save(const fs::path& file) {
        FSource.SaveAs(file);
        ASSERT_TRUE(FSource.Busy());
        ASSERT_TRUE(FMessages.Deliver(FSource));
        ASSERT_FALSE(FSource.Busy());
    }
    // Runs work and cancels it at its first progress report.
    void CancelAtFirstProgress(const std::function<void()>& work) {
        FView.AtFirstProgress = [this] { FSource.Cancel(); };
        work();
        ASSERT_TRUE(FMessages.Deliver(FSource));
        ASSERT_FALSE(FSource.Busy());
    }
    IExamTree::TNode QuestionNode(int index) {
        const std::vector<IExamTree::TNode> questions = FView.Nodes().Children(FView.Nodes().Children().at(0));
        return questions.at(index);
    }
    static std::string LongDump(int questions) {
        std::string text;
        for (int k = 1; k <= questions; ++k)
            text += "QUESTION NO: " + std::to_string(k) + "\r\nWhich one?\r\nA. one\r\nB. two\r\nAnswer: A\r\n\r\n";
        return text;
    }

    TTempFolder FFolder;
    fs::path FExam;
    TFormatterSettings FSettings;
    TMessageQueue FMessages;
    TRecordingView FView;
    TSourceFile FSource;
};

TEST_F(SourceFileTest, AnImportRunsBusyThenShowsTheExamAndTheSelectedElement) {
    Import(FExam);
    // The exam shows before the panes are enabled again.
    EXPECT_EQ(FView.Log, (std::vector<std::string>{"panes disabled", "progress shown", "panes shown",
                                                   "progress hidden", "panes enabled"}));
    EXPECT_TRUE(FSource.Opened());
    EXPECT_TRUE(FSource.Modified());
    EXPECT_TRUE(FView.Errors.empty());
    EXPECT_TRUE(FView.Informations.empty());
    EXPECT_EQ(FView.Title, "Orvane - exam.txt");
    EXPECT_EQ(FView.RecentFiles, std::vector<fs::path>{FExam});
    EXPECT_EQ(FView.Questions, 3);
    EXPECT_EQ(FView.Incomplete, 1);
    EXPECT_EQ(FView.Status.rfind(FSource.Exam()->QuestionNumberPattern(), 0), 0u) << FView.Status;

    // The window tells the selection; the controller fills both documents.
    ASSERT_TRUE(FView.OnSelection);
    FView.OnSelection(QuestionNode(2));
    EXPECT_NE(FView.FormattedDocument().PlainText().find("Which one is a shell like alpha?"), std::string::npos);
    EXPECT_NE(FView.OriginalDocument().PlainText().find("B. vim"), std::string::npos);
    EXPECT_EQ(FView.OriginalDocument().PlainText().find("Sample exam"), std::string::npos);

    // Find selects the next element holding the text and searches it in the formatted view.
    FView.Nodes().Select(QuestionNode(0));
    ASSERT_TRUE(FSource.FindNext("alpha", soDown));
    EXPECT_EQ(FView.Nodes().Selected(), QuestionNode(1));
    EXPECT_EQ(FView.Searched, "alpha");
    EXPECT_NE(FView.FormattedDocument().PlainText().find("about alpha"), std::string::npos);
    EXPECT_FALSE(FSource.FindNext("no such words", soDown));

    // Closing empties the window.
    FView.Log.clear();
    FSource.Close();
    EXPECT_EQ(FView.Log, std::vector<std::string>{"panes hidden"});
    EXPECT_TRUE(FView.Nodes().Children().empty());
    EXPECT_TRUE(FView.FormattedDocument().IsEmpty());
    EXPECT_EQ(FView.Title, "Orvane");
    EXPECT_EQ(FView.Questions, -1);
    EXPECT_EQ(FView.Status, "");
}

TEST_F(SourceFileTest, FailuresSayWhatWentWrongAndLoseNothing) {
    // A file that is gone: the window stays empty, and says so with the cause.
    Import(FFolder / "gone.txt");
    ASSERT_EQ(FView.Errors.size(), 1u);
    EXPECT_EQ(FView.Errors[0].rfind("MSG_IMPORT_FAILED\r\n\r\n", 0), 0u) << FView.Errors[0];
    EXPECT_FALSE(FSource.Opened());
    EXPECT_EQ(FView.Title, "Orvane");
    EXPECT_EQ(FView.Log.back(), "panes hidden");

    // A save into a folder that is not there: an error, and the exam still counts as unsaved.
    Import(FExam);
    FView.Errors.clear();
    Save(FFolder / "missing" / "out.txt");
    ASSERT_EQ(FView.Errors.size(), 1u);
    EXPECT_EQ(FView.Errors[0].rfind("MSG_SAVE_FAILED", 0), 0u) << FView.Errors[0];
    EXPECT_EQ(FView.Status, "");
    EXPECT_TRUE(FSource.Modified());
    EXPECT_TRUE(FSource.Opened());

    // The same save where it can be written.
    Save(FFolder / "out.txt");
    EXPECT_TRUE(FView.Errors.size() == 1u);
    EXPECT_EQ(FView.Status, "STATUS_SAVED");
    EXPECT_FALSE(FSource.Modified());
    EXPECT_NE(ReadFile(FFolder / "out.txt").find("Which one is a shell like alpha?"), std::string::npos);

    // A dump without a question imports, and the user is told what to try.
    const fs::path empty = FFolder / "prose.txt";
    WriteFile(empty, "Nothing here but prose.\r\n");
    Import(empty);
    ASSERT_EQ(FView.Informations.size(), 1u);
    EXPECT_EQ(FView.Informations[0], "MSG_NO_QUESTION_RECOGNISED");
}

TEST_F(SourceFileTest, ACancelledWorkIsNoFailureAndLeavesTheTargetAsItWas) {
    const fs::path dump = FFolder / "long.txt";
    WriteFile(dump, LongDump(200));
    CancelAtFirstProgress([&] { FSource.Open(dump); });
    EXPECT_TRUE(FView.Errors.empty());
    EXPECT_FALSE(FSource.Opened());
    EXPECT_EQ(FView.Status, "STATUS_IMPORT_CANCELLED");
    EXPECT_TRUE(FView.Nodes().Children().empty());

    Import(dump);
    const fs::path target = FFolder / "out.txt";
    WriteFile(target, "what was there before");
    CancelAtFirstProgress([&] { FSource.SaveAs(target); });
    EXPECT_TRUE(FView.Errors.empty());
    EXPECT_EQ(FView.Status, "STATUS_SAVE_CANCELLED");
    EXPECT_EQ(ReadFile(target), "what was there before");
    EXPECT_TRUE(FSource.Modified());
    // The busy state ends as it began, whichever way the work ended.
    EXPECT_EQ(FView.Log.back(), "panes enabled");
}

} // namespace
