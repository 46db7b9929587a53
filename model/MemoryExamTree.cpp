/*
 * Holds an exam tree as plain objects. FItems owns every node in the order it was made, while
 * FRoots and each node's Children hold borrowed pointers that give the tree's shape and sibling
 * order. A TNode handle is a pointer to a TItem, turned back by Item. The per-node accessors throw
 * std::invalid_argument on a null handle. Nodes are only ever added; Clear drops them all at once.
 */
#include "model/MemoryExamTree.h"

#include <algorithm>
#include <stdexcept>

struct TMemoryExamTree::TItem : TExamTreeNode {
    TItem* Parent = nullptr;
    std::string Caption;
    TTextArea* Data = nullptr;
    bool Expanded = false;
    int Index = 0;
    std::vector<TItem*> Children;
};

TMemoryExamTree::TMemoryExamTree() = default;
TMemoryExamTree::~TMemoryExamTree() = default;

// The handle must come from this tree's AddNode, because the cast does not check it.
TMemoryExamTree::TItem& TMemoryExamTree::Item(TNode node) const {
    if (!node)
        throw std::invalid_argument("no tree node");
    return static_cast<TItem&>(*node);
}

IExamTree::TNode TMemoryExamTree::AddNode(TNode parent, const std::string& caption, TTextArea* data) {
    auto item = std::make_unique<TItem>();
    item->Parent = parent ? &Item(parent) : nullptr;
    item->Caption = caption;
    item->Data = data;
    std::vector<TItem*>& siblings = item->Parent ? item->Parent->Children : FRoots;
    // Index is the node's position among its siblings when it is added. For example, the third
    // child of a parent gets 2.
    item->Index = static_cast<int>(siblings.size());
    siblings.push_back(item.get());
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

void TMemoryExamTree::Expand(TNode node) {
    Item(node).Expanded = true;
}

void TMemoryExamTree::Select(TNode node) {
    FSelected = node ? &Item(node) : nullptr;
}

TTextArea* TMemoryExamTree::Data(TNode node) const {
    return Item(node).Data;
}

IExamTree::TNode TMemoryExamTree::Parent(TNode node) const {
    return Item(node).Parent;
}

int TMemoryExamTree::Index(TNode node) const {
    return Item(node).Index;
}

std::vector<IExamTree::TNode> TMemoryExamTree::Children(TNode node) const {
    const std::vector<TItem*>& items = node ? Item(node).Children : FRoots;
    return std::vector<TNode>(items.begin(), items.end());
}

const std::string& TMemoryExamTree::Caption(TNode node) const {
    return Item(node).Caption;
}

bool TMemoryExamTree::Expanded(TNode node) const {
    return Item(node).Expanded;
}

void TMemoryExamTree::Clear() {
    // The selection is reset so that Selected never hands out a node that FItems is about to free.
    FSelected = nullptr;
    FRoots.clear();
    FItems.clear();
}
