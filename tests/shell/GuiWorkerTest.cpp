// The pieces that connect worker threads with the GUI thread: the exam tree adapter, the
// completion messages and the progress and status forwarder.
#include "QtTestSupport.h"

#include "model/Exam.h"
#include "platform/Lines.h"
#include "settings/FormatterSettings.h"
#include "shell/QtExamTree.h"
#include "shell/QtMessageTarget.h"
#include "shell/QtStatusForwarder.h"

#include <QCoreApplication>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Three questions, the second without choices or answer; "alpha" in the second and third.
const std::string ExamText = ReadFile(std::filesystem::path(ORVANE_FIXTURES) / "model" / "three-questions.txt");

// What a forwarder delivered to the GUI thread, in order.
struct TDelivered {
    // Neither connection names a context object, so each lambda runs directly in the thread that
    // emits. The lambdas hold this, so the forwarder must not emit once this object is gone.
    explicit TDelivered(TStatusForwarder& forwarder) {
        QObject::connect(&forwarder, &TStatusForwarder::Progress, [this](int percent) { Progress.push_back(percent); });
        QObject::connect(&forwarder, &TStatusForwarder::Status,
                         [this](const QString& text) { Statuses.push_back(text); });
    }
    std::vector<int> Progress;
    std::vector<QString> Statuses;
};

// Receives the worker's completion message as an event and records what it carried and on which
// thread it was handled.
class TEventSink : public QObject {
public:
    std::vector<unsigned> Ids;
    std::vector<std::intptr_t> WParams;
    QThread* Thread = nullptr;

protected:
    // Events that TWorkerMessageEvent::From recognises are recorded and marked handled by
    // returning true. Every other event goes on to QObject::event, so the object keeps its
    // ordinary behaviour.
    bool event(QEvent* event) override {
        if (auto* message = TWorkerMessageEvent::From(event)) {
            Ids.push_back(message->MessageId());
            WParams.push_back(message->WParam());
            Thread = QThread::currentThread();
            return true;
        }
        return QObject::event(event);
    }
};

// The settings the program starts with when it has no files of its own.
TFormatterSettings DefaultSettings() {
    TFormatterSettings settings;
    settings.QuestionNumberFormats = DefaultQuestionNumberFormats();
    return settings;
}

// Counts the pixels inside rect that are clearly red: red above 200, with green and blue below 80.
// QRect's right() and bottom() are inclusive, hence the <= bounds.
int RedPixels(const QImage& image, const QRect& rect) {
    int red = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    return red;
}

} // namespace

TEST(QtExamTreeTest, AWorkerFillsTheTreeOnTheGuiThreadAndTheRootIsSelected) {
    TFormatterSettings settings = DefaultSettings();
    TExam exam;
    exam.Settings = &settings;
    TStrings lines = SplitLines(ExamText);
    exam.Scan(lines);
    ASSERT_EQ(exam.QuestionCount(), 3);

    QTreeWidget widget;
    TQtExamTree tree(widget);
    std::vector<IExamTree::TNode> selections;
    std::vector<QThread*> selectionThreads;
    tree.SetOnSelectionChange([&](IExamTree::TNode node) {
        selections.push_back(node);
        selectionThreads.push_back(QThread::currentThread());
    });

    // Only done is atomic; the plain values the worker writes are read after join, which orders
    // them.
    std::atomic<bool> done{false};
    IExamTree::TNode selectedSeenByWorker = nullptr;
    int indexSeenByWorker = -1;
    // The worker fills the tree and then asks it for the selection and an index, so the adapter
    // must move the widget work to the GUI thread and still give the worker its answers.
    std::thread worker([&] {
        exam.FillTree(tree);
        selectedSeenByWorker = tree.Selected();
        indexSeenByWorker = tree.Index(exam.Question(2).Node());
        done = true;
    });
    // WaitUntil keeps the GUI thread's event loop running; without it the work the adapter moves
    // to that thread would not run. join comes only afterwards, because joining first would block
    // the loop.
    const bool finished = WaitUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(finished);

    ASSERT_EQ(widget.topLevelItemCount(), 1);
    QTreeWidgetItem* root = widget.topLevelItem(0);
    const auto node = [](QTreeWidgetItem* item) { return TQtExamTree::Node(item); };
    EXPECT_EQ(root->text(0), "Exam");
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), "Question 1");
    EXPECT_EQ(tree.Data(node(root->child(1))), &exam.Question(1));
    EXPECT_EQ(tree.Data(node(root)), nullptr);
    EXPECT_EQ(tree.Parent(node(root->child(2))), node(root));
    // Question(2) is the third child of the root, so its index under the root is 2.
    EXPECT_EQ(indexSeenByWorker, 2);
    EXPECT_EQ(selectedSeenByWorker, node(root));
    EXPECT_EQ(widget.currentItem(), root);
    // Filling the tree selects the root exactly once, and the callback runs on the widget's
    // thread, not on the worker's.
    ASSERT_EQ(selections, std::vector<IExamTree::TNode>{node(root)});
    EXPECT_EQ(selectionThreads[0], widget.thread());
}

TEST(QtExamTreeTest, IncompleteQuestionsAreDrawnInRed) {
    TFormatterSettings settings = DefaultSettings();
    TExam exam;
    exam.Settings = &settings;
    TStrings lines = SplitLines(ExamText);
    exam.Scan(lines);
    ASSERT_FALSE(exam.Question(1).IsComplete());
    ASSERT_TRUE(exam.Question(0).IsComplete());

    QTreeWidget widget;
    // The widget is given a size and shown before the grab so that its rows have visible
    // rectangles to paint.
    widget.resize(200, 200);
    TQtExamTree tree(widget);
    exam.FillTree(tree);
    widget.show();
    const QImage shot = widget.viewport()->grab().toImage();
    QTreeWidgetItem* root = widget.topLevelItem(0);
    // Question(1) lacks choices and answer, so its row must show more than ten red pixels, while
    // the complete rows must show none.
    EXPECT_GT(RedPixels(shot, widget.visualItemRect(root->child(1))), 10);
    EXPECT_EQ(RedPixels(shot, widget.visualItemRect(root->child(0))), 0);
    EXPECT_EQ(RedPixels(shot, widget.visualItemRect(root->child(2))), 0);
}

TEST(QtWorkerMessagesTest, AnImportWorkerReportsThroughTheTreeTheForwarderAndItsMessage) {
    TTempFolder folder;
    const auto file = folder.Path() / "exam.txt";
    SaveTextToFile(file, ExamText);
    TFormatterSettings settings = DefaultSettings();
    TExam exam;
    exam.Settings = &settings;

    TStatusForwarder forwarder;
    TDelivered delivered(forwarder);
    std::vector<int>& progress = delivered.Progress;
    std::vector<QString>& statuses = delivered.Statuses;
    std::string lastStatus;
    // Starts at 0 of 1 so that the comparison inside the wait has a defined pair even before the
    // first report.
    std::pair<int, int> lastProgress{0, 1};
    // The exam's callbacks run on the worker thread. Each one keeps the newest value for the check
    // and posts it to the forwarder, which delivers it on the GUI thread.
    exam.OnStatus = [&](TExam&, const std::string& text) {
        lastStatus = text;
        forwarder.PostStatus(text);
    };
    exam.OnProgress = [&](TExam&, std::int32_t position, std::int32_t maximum) {
        lastProgress = {position, maximum};
        forwarder.PostProgress(position, maximum);
    };

    QTreeWidget widget;
    TQtExamTree tree(widget);
    TEventSink sink;
    // The completion is checked when it is handled: by then the last status and progress
    // must have arrived, since the worker posted them before its message.
    bool latestShownAtCompletion = false;
    // TQtMessageTarget turns the runner's completion message into an event for sink, which the GUI
    // thread's loop inside WaitUntil then handles.
    TQtMessageTarget target(sink);
    TExamAsyncRunner runner(true, &target);
    runner.MessageId = WM_EXAM_TASK_DONE;
    runner.Exam = &exam;
    runner.ExamTree = &tree;
    runner.Operation = TExamAsyncRunner::OpImport;
    runner.SourceFileName = file;
    runner.Start();
    // The check runs inside the wait, on the first pass that sees the message. It therefore
    // reflects what had been delivered when the completion was handled, not what arrives during
    // later event processing.
    ASSERT_TRUE(WaitUntil([&] {
        if (sink.Ids.empty())
            return false;
        latestShownAtCompletion =
            !statuses.empty() && statuses.back().toStdString() == lastStatus && !progress.empty() &&
            progress.back() == ProgressPosition(lastProgress.first, lastProgress.second);
        return true;
    }));
    runner.WaitFor();
    EXPECT_EQ(sink.Ids, std::vector<unsigned>{1025});
    EXPECT_EQ(sink.WParams, std::vector<std::intptr_t>{1});
    // The completion is handled on the thread that runs the test, which owns sink.
    EXPECT_EQ(sink.Thread, QThread::currentThread());
    EXPECT_TRUE(latestShownAtCompletion);
    EXPECT_EQ(widget.topLevelItem(0)->childCount(), 3);
}

TEST(QtStatusForwarderTest, PostsNeverWaitAndOnlyTheNewestValueIsShown) {
    TStatusForwarder forwarder;
    TDelivered delivered(forwarder);
    std::vector<int>& progress = delivered.Progress;
    std::vector<QString>& statuses = delivered.Statuses;
    // The GUI thread handles nothing while the worker posts: the posts return all the same.
    std::thread worker([&] {
        // No events are processed during this loop, so 5000 progress posts and five status posts
        // pile up. The forwarder keeps only the newest of each, and one processEvents then
        // delivers 100 (5000 of 5000) and the fifth status.
        for (int i = 1; i <= 5000; ++i) {
            forwarder.PostProgress(i, 5000);
            if (i % 1000 == 0)
                forwarder.PostStatus("Step " + std::to_string(i / 1000) + " \xE9");
        }
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(progress, std::vector<int>{100});
    EXPECT_EQ(statuses, std::vector<QString>{QString::fromUtf8("Step 5 \u00e9")});

    forwarder.PostProgress(1, 3);
    // 1 of 3 is 33.33 percent, which rounds to 33.
    forwarder.Flush(); // delivered now, not again later
    QCoreApplication::processEvents();
    EXPECT_EQ(progress, (std::vector<int>{100, 33}));
}

TEST(QtStatusForwarderTest, ProgressPositionRoundsHalvesToEven) {
    const struct {
        long long Position, Count;
        int Expected;
    } cases[] = {{1, 8, 12}, {3, 8, 38}, {1, 3, 33}, {2, 3, 67}, {0, 5, 0}, {5, 5, 100}, {1, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPosition(c.Position, c.Count), c.Expected) << c.Position << "/" << c.Count;
}
