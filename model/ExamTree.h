#pragma once
// What the exam needs of a tree view. The desktop program's adapter carries every call to
// the user-interface thread and waits for it; the console front end and the tests use a
// plain in-memory tree.
#include <string>

class TTextArea;

// A node as those who hold it see it: a handle the tree gave out, which only that tree reads.
// Each tree's own node type derives from it, so the tree gets its node back by a downcast and
// no other pointer passes for a node.
class TExamTreeNode {
protected:
    TExamTreeNode() = default;
    ~TExamTreeNode() = default;
};

class IExamTree {
public:
    using TNode = TExamTreeNode*; // owned by the tree

    virtual ~IExamTree() = default;
    // Adds a node after the existing children of parent (nullptr: top level). data is the
    // element the node stands for: a text area, or nullptr for the exam's root node.
    virtual TNode AddNode(TNode parent, const std::string& caption, TTextArea* data) = 0;
    virtual void Expand(TNode node) = 0;    // one level
    virtual void Select(TNode node) = 0;    // may make views show the element
    virtual TNode Selected() const = 0;     // nullptr when none
    virtual TTextArea* Data(TNode node) const = 0;
    virtual TNode Parent(TNode node) const = 0;
    virtual int Index(TNode node) const = 0; // position among its siblings
};
