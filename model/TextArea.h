#pragma once
// A text area: one piece of a parsed exam (the description, a question's text, a choice, the
// answer line, the explanation). It receives its source lines at construction and cleans them
// at once; afterwards it gives its tree caption, its prefix, its plain text for the text
// export, its rich text for the views and the RTF export, and whether it contains a text.
//
// Construction runs virtual steps (CleanSource, LoadText, Normalize) that the descendants
// override, so it is split in two: the constructor sets up the fields, then Construct runs
// the steps on the fully created object. Each class's static Create does both.
#include "model/ExamTree.h"
#include "platform/Lines.h"

#include <filesystem>
#include <memory>
#include <string>

class TRegExpr;
class TFormatterSettings;
class TRichDocument;

// Options of the Find command (a bit set).
constexpr int soMatchCase = 1;
constexpr int soDown = 2; // used by the exam's search from element to element
constexpr int soWholeWord = 4;

class TTextArea {
public:
    virtual ~TTextArea();
    TTextArea(const TTextArea&) = delete;
    TTextArea& operator=(const TTextArea&) = delete;

    virtual std::string GetPrefix() const;
    virtual bool IsComplete() const;
    virtual std::string GetCaption() const;
    virtual bool IsChoice() const;
    virtual bool IsDescription() const;
    virtual bool KeepRawText() const;

    // Appends the area to document. regExpr finds the picture markers (any object will do);
    // boldPrefix chooses the text style of the prefix. Raises EInvalidPicture for a picture
    // file that exists but is not a JPEG picture.
    virtual void Render(TRegExpr& regExpr, TRichDocument& document, bool boldPrefix);
    // A child node of parent with GetCaption and this area as its data; kept in Node.
    virtual IExamTree::TNode AddToTree(IExamTree& tree, IExamTree::TNode parent);
    // Appends the area's block of the text export; counter is the export's question count.
    virtual void AppendText(TStrings& lines, int& counter);
    // True when a line of the area contains text (options: soMatchCase, soWholeWord).
    virtual bool Find(const std::string& text, int options) const;

    const TStrings& Lines() const { return FLines; }
    const TStrings& SourceText() const { return FSourceText; }
    IExamTree::TNode Node() const { return FNode; }
    void SetNode(IExamTree::TNode node) { FNode = node; }
    TRegExpr& RegExpr() const { return *FRegExpr; }
    const TFormatterSettings& Settings() const { return *FSettings; }
    int MaxLineLength() const { return FMaxLineLength; }

protected:
    TTextArea(const TFormatterSettings& settings, TRegExpr& regExpr, int maxLineLength);

    // source is the caller's list; the steps change it in place.
    virtual void CleanSource(TStrings& source);
    virtual void LoadText(TStrings& source);
    virtual void Normalize();

    template <class T> static std::unique_ptr<T> Construct(std::unique_ptr<T> area, TStrings& source) {
        static_cast<TTextArea&>(*area).RunConstruction(source);
        return area;
    }

    TStrings FLines;

private:
    void RunConstruction(TStrings& source);

    TRegExpr* FRegExpr;
    IExamTree::TNode FNode = nullptr;
    const TFormatterSettings* FSettings;
    TStrings FSourceText;
    int FMaxLineLength;
};

// The file of a picture marker's src inside the work folder, or empty when src is not a plain
// file name there (a folder part, "..", an absolute name): the source text must not make us
// read, show or export any other file.
std::filesystem::path PictureFile(const std::string& src);
