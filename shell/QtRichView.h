#pragma once
// A rich-text view on QTextBrowser that shows a TRichDocument: text in the style sheet's two
// text styles, left and centred paragraphs, JPEG pictures, and tables of cells (the choices of
// a question: a narrow letter column, no borders). The user can select (a double click selects
// a word) and copy; a copy offers the selection as plain text and as RTF.
//
// Filling follows the document model: add to Document(), then Format() shows it.
#include "platform/RichDocument.h"
#include "platform/RtfWriter.h"

#include <QTextBrowser>

#include <string>
#include <vector>

class QMenu;

class TRichView : public QTextBrowser {
    Q_OBJECT
public:
    explicit TRichView(QWidget* parent = nullptr);
    ~TRichView() override;

    // The style sheet; shared by the views and the RTF export, owned by the caller.
    void SetStyle(const TRVStyle& style);
    const TRVStyle& Style() const { return *FStyle; }

    TRichDocument& Document() { return FDocument; }
    const TRichDocument& Document() const { return FDocument; }
    void Clear();  // the document and what is shown
    void Format(); // shows Document() anew; the caret goes to the start
    void ScrollToTop();

    void SetCaretToStart();
    void SetCaretToEnd();
    // Looks for text (Windows-1252) from the caret: after the selection with soDown, before it
    // without; soMatchCase and soWholeWord as the Find dialog sets them. The match is selected
    // and scrolled into view; false when there is none, and then nothing changes.
    bool SearchText(const std::string& text, int options);

    bool HasSelection() const;
    // The selected part of the document: partial texts, whole pictures, and of a table the
    // rows the selection touches (or the selected part of one cell's content).
    TRichDocument SelectionDocument() const;
    std::string SelectedText() const; // in the document's code page, lines separated by CR LF
    void CopySelection();             // plain text and RTF to the clipboard

    // The context menu (the main window's Copy, Select All, -, Find). Without one the view
    // offers its own, whose Find raises FindRequested.
    void SetPopupMenu(QMenu* menu);

signals:
    void FindRequested();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

public:
    // Where each paragraph and item of Document() landed in the QTextDocument.
    struct TDocSpans;
    struct TItemSpan {
        int Start = 0, End = 0;       // positions in the QTextDocument
        QString Shown;                // text items: what was inserted
        std::vector<TDocSpans> Cells; // tables: each cell, row by row
        std::vector<std::pair<int, int>> CellRanges;
    };
    struct TParaSpan {
        int Start = 0, End = 0;
        std::vector<TItemSpan> Items;
    };
    struct TDocSpans {
        std::vector<TParaSpan> Paras;
    };

private:
    void EmitDocument(QTextCursor& cursor, const TRichDocument& document, TDocSpans& spans, bool freshBlock);
    QTextCharFormat CharFormat(int textStyle) const;

    const TRVStyle* FStyle;
    TRichDocument FDocument;
    TDocSpans FSpans;
    int FPictureCount = 0;
    QMenu* FPopupMenu = nullptr;
};
