/*
 * Keeps exam nodes as QTreeWidgetItems and runs every tree call on the widget's thread. Nodes a
 * worker adds are built on the worker, queued under a lock together with their parent, and
 * inserted in batches by FlushOnTreeThread. Any other call, from any thread, flushes that queue
 * first, so queued nodes are in place before the call reads or changes the tree. A call from
 * another thread blocks in a queued invocation until the widget's thread has run it, and then
 * rethrows whatever it threw.
 */
#include "shell/QtExamTree.h"

#include "model/TextArea.h"
#include "shell/QtRoutines.h"

#include <QBrush>
#include <QMetaObject>
#include <QThread>
#include <QTreeWidget>

#include <exception>
#include <type_traits>

namespace {

// Every item of the tree: the node handed out, with the element it stands for.
class TExamTreeItem : public QTreeWidgetItem, public TExamTreeNode {
public:
    TExamTreeItem(const QString& caption, TTextArea* data) : QTreeWidgetItem(QStringList{caption}), Data(data) {}

    // The colour is asked at drawing time: a question completed since shows in black.
    QVariant data(int column, int role) const override {
        // The root carries nullptr data, and DrawnRed is false for it, so it keeps the default
        // colour.
        if (role == Qt::ForegroundRole && TQtExamTree::DrawnRed(Data))
            return QBrush(QColor(255, 0, 0));
        return QTreeWidgetItem::data(column, role);
    }

    TTextArea* const Data;
};

} // namespace

// Only TQtExamTree makes the items of its widget, so every item there is one of ours.
IExamTree::TNode TQtExamTree::Node(QTreeWidgetItem* item) {
    // The cast goes through TExamTreeItem so the pointer is adjusted between its two bases; a
    // nullptr item gives a nullptr node.
    return static_cast<TExamTreeItem*>(item);
}

QTreeWidgetItem* TQtExamTree::Item(TNode node) {
    return static_cast<TExamTreeItem*>(node);
}

TTextArea* TQtExamTree::ItemData(const QTreeWidgetItem* item) {
    return item ? static_cast<const TExamTreeItem*>(item)->Data : nullptr;
}

TQtExamTree::TQtExamTree(QTreeWidget& tree, QObject* parent) : QObject(parent), FTree(tree) {
    FTree.setColumnCount(1);
    FTree.setHeaderHidden(true);
    FTree.setIndentation(19);
    FTree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree.setSelectionMode(QAbstractItemView::SingleSelection);
    // The inactive highlight copies the active one, so the selected node stays marked when the
    // tree loses the focus.
    QPalette palette = FTree.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    FTree.setPalette(palette);
    connect(&FTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                if (FOnSelectionChange)
                    FOnSelectionChange(Node(current));
            });
}

bool TQtExamTree::DrawnRed(const TTextArea* data) {
    return data && !data->IsComplete();
}

void TQtExamTree::FlushOnTreeThread() const {
    std::lock_guard lock(FPendingLock);
    if (FPending.empty())
        return;
    // Children of one parent go in together: one insertion for the model, not one per node.
    QList<QTreeWidgetItem*> run;
    QTreeWidgetItem* runParent = nullptr;
    auto insertRun = [&] {
        if (run.isEmpty())
            return;
        if (runParent)
            runParent->addChildren(run);
        else
            FTree.addTopLevelItems(run);
        run.clear();
    };
    // A run ends wherever the parent changes. For example, pending (A,x),(A,y),(B,z),(A,w) gives
    // three insertions: x and y under A, z under B, then w under A, in the order the nodes were
    // made.
    for (const auto& [parent, item] : FPending) {
        if (parent != runParent)
            insertRun();
        runParent = parent;
        run << item;
    }
    insertRun();
    FPending.clear();
}

template <class F> auto TQtExamTree::OnTreeThread(F function) const {
    using TResult = std::invoke_result_t<F>;
    if (QThread::currentThread() == FTree.thread()) {
        FlushOnTreeThread();
        return function();
    }
    // The lambdas capture locals by reference; this works because this thread is blocked until
    // they return. An exception cannot cross the threads, so it travels in error and is rethrown
    // here.
    std::exception_ptr error;
    if constexpr (std::is_void_v<TResult>) {
        QMetaObject::invokeMethod(
            &FTree,
            [&] {
                try {
                    FlushOnTreeThread();
                    function();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
    } else {
        // The result must be default-constructible, because it is filled in on the other thread.
        TResult result{};
        QMetaObject::invokeMethod(
            &FTree,
            [&] {
                try {
                    FlushOnTreeThread();
                    result = function();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
        return result;
    }
}

void TQtExamTree::Flush() {
    if (QThread::currentThread() == FTree.thread())
        FlushOnTreeThread();
    else
        OnTreeThread([] {});
}

IExamTree::TNode TQtExamTree::AddNode(TNode parent, const std::string& caption, TTextArea* data) {
    if (QThread::currentThread() != FTree.thread()) {
        // An item outside any widget is plain data: the worker may make it here.
        auto* item = new TExamTreeItem(FromAnsi(caption), data);
        bool full;
        {
            std::lock_guard lock(FPendingLock);
            FPending.emplace_back(Item(parent), item);
            // Once 4096 nodes are waiting, the batch is flushed and the worker blocks until they
            // are in the widget.
            full = FPending.size() >= BatchSize;
        }
        if (full)
            Flush();
        // The node is handed back before it is in the widget, so the worker can already use it as
        // a parent; its children queue behind it.
        return item;
    }
    return OnTreeThread([&]() -> TNode {
        auto* item = new TExamTreeItem(FromAnsi(caption), data);
        if (parent)
            Item(parent)->addChild(item);
        else
            FTree.addTopLevelItem(item);
        return item;
    });
}

void TQtExamTree::Expand(TNode node) {
    OnTreeThread([&] {
        if (node)
            Item(node)->setExpanded(true);
    });
}

void TQtExamTree::Select(TNode node) {
    OnTreeThread([&] {
        // A nullptr node clears the current item; the change reaches the selection handler through
        // currentItemChanged.
        FTree.setCurrentItem(Item(node));
        if (node)
            FTree.scrollToItem(Item(node));
    });
}

IExamTree::TNode TQtExamTree::Selected() const {
    return OnTreeThread([&] { return Node(FTree.currentItem()); });
}

TTextArea* TQtExamTree::Data(TNode node) const {
    return OnTreeThread([&] { return ItemData(Item(node)); });
}

IExamTree::TNode TQtExamTree::Parent(TNode node) const {
    return OnTreeThread([&] { return node ? Node(Item(node)->parent()) : nullptr; });
}

int TQtExamTree::Index(TNode node) const {
    return OnTreeThread([&] {
        if (!node)
            return -1;
        QTreeWidgetItem* item = Item(node);
        // The position among the node's siblings, or among the top-level items for a node without
        // a parent.
        return item->parent() ? item->parent()->indexOfChild(item) : FTree.indexOfTopLevelItem(item);
    });
}

void TQtExamTree::Clear() {
    // Queued nodes are flushed before the clear, so clear deletes them too.
    OnTreeThread([&] { FTree.clear(); });
}

TQtExamTree::~TQtExamTree() {
    // Nodes a worker made that never reached the widget (it stopped in between).
    for (const auto& pending : FPending)
        delete pending.second;
}
