#pragma once
// An exam tree kept in memory: the console front end fills one on the worker thread (there
// is no window to carry the calls to), and the tests look at it.
#include "model/ExamTree.h"

#include <memory>
#include <string>
#include <vector>

class TMemoryExamTree : public IExamTree {
public:
    TMemoryExamTree();
    ~TMemoryExamTree() override;

    TNode AddNode(TNode parent, const std::string& caption, TTextArea* data) override;
    void Expand(TNode node) override;
    void Select(TNode node) override;
    TNode Selected() const override { return FSelected; }
    TTextArea* Data(TNode node) const override;
    TNode Parent(TNode node) const override;
    int Index(TNode node) const override;

    // The top-level nodes, or the children of node, in order.
    std::vector<TNode> Children(TNode node = nullptr) const;
    const std::string& Caption(TNode node) const;
    bool Expanded(TNode node) const;
    // Removes every node, as the desktop controller does before it frees an exam.
    void Clear();

private:
    struct TItem;
    TItem& Item(TNode node) const;

    std::vector<std::unique_ptr<TItem>> FItems; // every node, in the order made
    std::vector<TItem*> FRoots;
    TNode FSelected = nullptr;
};
