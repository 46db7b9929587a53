#pragma once
// The exam tree on a QTreeWidget. The scan fills it from a worker thread: every call made on
// another thread is carried to the widget's thread and waits there for its result, so the
// worker sees the same tree the user does. The GUI thread must therefore never wait for a
// worker while that worker may still call the tree.
//
// A worker's new nodes are made on its own thread and handed to the widget in batches (the
// worker waits while they go in): one round trip per node made a large import several times
// slower than the scan itself. Every other call hands the waiting nodes over first.
//
// Nodes are the tree's own QTreeWidgetItems; each carries its text area (nullptr for the exam's
// root). Questions that are not complete are drawn in red.
#include "model/ExamTree.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class TQtExamTree : public QObject, public IExamTree {
    Q_OBJECT
public:
    // Sets tree up as the exam tree: one column, no header, read-only, indent 19, the selection
    // kept visible without the focus, incomplete elements in red.
    explicit TQtExamTree(QTreeWidget& tree, QObject* parent = nullptr);
    ~TQtExamTree() override;

    TNode AddNode(TNode parent, const std::string& caption, TTextArea* data) override;
    void Expand(TNode node) override;
    void Select(TNode node) override;
    TNode Selected() const override;
    TTextArea* Data(TNode node) const override;
    TNode Parent(TNode node) const override;
    int Index(TNode node) const override;

    void Clear(); // deletes every node
    // Hands the nodes a worker made to the widget; on the tree's thread it does nothing else.
    void Flush();
    static constexpr std::size_t BatchSize = 4096;
    QTreeWidget& TreeWidget() const { return FTree; }
    // The node an item of this tree stands for (nullptr for nullptr), and back.
    static TNode Node(QTreeWidgetItem* item);
    static QTreeWidgetItem* Item(TNode node);
    // The text area an item of this tree carries; nullptr for the root and for nullptr.
    static TTextArea* ItemData(const QTreeWidgetItem* item);

    // Called on the GUI thread whenever the current node changes (nullptr node: none), also
    // when Select makes the change: the views show the element.
    using TSelectionHandler = std::function<void(TNode node)>;
    void SetOnSelectionChange(TSelectionHandler handler) { FOnSelectionChange = std::move(handler); }

    // Whether an element's node is drawn in red (the element is not complete).
    static bool DrawnRed(const TTextArea* data);

private:
    template <class F> auto OnTreeThread(F function) const;

    void FlushOnTreeThread() const; // the tree's thread

    QTreeWidget& FTree;
    TSelectionHandler FOnSelectionChange;
    // Made by a worker, not in the widget yet, in the order made: (parent, node); a nullptr
    // parent is the top level. The worker adds to it, the tree's thread empties it.
    mutable std::mutex FPendingLock;
    mutable std::vector<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>> FPending;
};
