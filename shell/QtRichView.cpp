/*
 * Renders a TRichDocument into the browser's QTextDocument and records where each paragraph, item
 * and table cell landed. ExtractSelection walks the model and these spans side by side to turn a
 * Qt selection back into a partial TRichDocument for plain-text and RTF copies. Format rebuilds
 * the shown text and the spans together, with EmitDocument recursing into cells, so the spans
 * match only the document as last formatted. Text crosses code pages through FromCodePage and
 * StoredText, and line breaks are shown as paragraph separators.
 */
#include "shell/QtRichView.h"

#include "model/TextArea.h"
#include "platform/CodePage.h"
#include "shell/FormatterLocalizationStore.h"
#include "shell/QtRoutines.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace {

// Used until SetStyle is called; FStyle points here, so it must live as long as any view does.
const TRVStyle DefaultStyle;

QTextBlockFormat BlockFormat(int paraStyle) {
    QTextBlockFormat format;
    format.setAlignment(paraStyle == ParaStyleCentered ? Qt::AlignHCenter : Qt::AlignLeft);
    return format;
}

// Line breaks inside a text item become paragraph breaks of the same style, as in the views
// of the source text.
QString FromCodePage(const std::string& text, int codePage) {
    // Windows-1252 goes through FromAnsi; any other code page goes through the UTF-16 conversion
    // of CodePage.h.
    return codePage == CpWindows1252 ? FromAnsi(text) : QString::fromStdU16String(ToUtf16(text, codePage));
}

QString ShownText(const std::string& text, int codePage) {
    QString shown = FromCodePage(text, codePage);
    // CR LF is replaced first so that it becomes one separator and not two. Example: a CR LF b CR
    // c becomes a, b and c split by two separators.
    shown.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    shown.replace(QChar('\r'), QChar::ParagraphSeparator);
    shown.replace(QChar('\n'), QChar::ParagraphSeparator);
    return shown;
}

std::string StoredText(const QString& shown, int codePage) {
    QString text = shown;
    // Reverses ShownText but always writes CR LF, so a lone CR or LF of the source comes back as
    // CR LF.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return codePage == CpWindows1252 ? ToAnsi(text) : FromUtf16(text.toStdU16String(), codePage);
}

QImage PictureImage(const TPicture& picture) {
    QImage image;
    if (picture.Data)
        image.loadFromData(reinterpret_cast<const uchar*>(picture.Data->data()),
                           static_cast<int>(picture.Data->size()), "JPEG");
    if (image.isNull()) {
        // Checked when it was loaded; should it still not decode, keep its place.
        image = QImage(std::max(picture.Width, 1), std::max(picture.Height, 1), QImage::Format_RGB32);
        image.fill(Qt::lightGray);
    }
    return image;
}

TRichDocument CloneDocument(const TRichDocument& source);

// Deep-copies rows [firstRow, firstRow + rowCount) with all columns, the table's spacing and
// padding, and each cell's BestWidth and document; the range must lie within source.
std::unique_ptr<TTable> CloneRows(const TTable& source, int firstRow, int rowCount) {
    auto table = std::make_unique<TTable>(rowCount, source.ColCount());
    table->CellPadding = source.CellPadding;
    table->BorderWidth = source.BorderWidth;
    table->BorderHSpacing = source.BorderHSpacing;
    table->BorderVSpacing = source.BorderVSpacing;
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < source.ColCount(); ++c) {
            const TTableCell& from = source.Cell(firstRow + r, c);
            TTableCell& to = table->Cell(r, c);
            to.BestWidth = from.BestWidth;
            to.Document = CloneDocument(from.Document);
        }
    return table;
}

TRichDocument CloneDocument(const TRichDocument& source) {
    TRichDocument copy;
    for (const TParagraph& para : source.Paragraphs()) {
        // Only the first item of a paragraph starts a new paragraph in the copy; later items join
        // it.
        bool newParagraph = true;
        for (const TItem& item : para.Items) {
            if (const auto* text = std::get_if<TTextItem>(&item))
                copy.AddText(text->Text, text->Style, newParagraph, para.Style);
            else if (const auto* picture = std::get_if<TPicture>(&item))
                copy.AddPicture(*picture, newParagraph, para.Style);
            else if (const auto* table = std::get_if<std::unique_ptr<TTable>>(&item))
                copy.AddTable(CloneRows(**table, 0, (*table)->RowCount()), para.Style);
            newParagraph = false;
        }
        // An empty paragraph still gets an empty text item, so the copy keeps the blank line.
        if (para.Items.empty())
            copy.AddText(std::string(), TextStyleNormal, true, para.Style);
    }
    return copy;
}

// Adds to out what of document lies in the positions [from, to).
void ExtractSelection(const TRichDocument& document, const TRichView::TDocSpans& spans, int from, int to,
                      TRichDocument& out) {
    // Paragraphs and items are matched to their spans by index; anything beyond the shorter of the
    // two is skipped by the loop bounds.
    const auto& paras = document.Paragraphs();
    for (std::size_t p = 0; p < paras.size() && p < spans.Paras.size(); ++p) {
        const TParagraph& para = paras[p];
        const TRichView::TParaSpan& paraSpan = spans.Paras[p];
        // A paragraph counts from its start up to and with its end (its paragraph break).
        if (paraSpan.End < from || paraSpan.Start >= to)
            continue;
        bool newParagraph = true;
        for (std::size_t i = 0; i < para.Items.size() && i < paraSpan.Items.size(); ++i) {
            const TRichView::TItemSpan& span = paraSpan.Items[i];
            const TItem& item = para.Items[i];
            if (const auto* text = std::get_if<TTextItem>(&item)) {
                // Text is clipped to the overlap. Example: span [10, 20) with selection [15, 30)
                // takes characters 5 to 9 of Shown. This works because each separator in Shown
                // took one position as a block break.
                const int start = std::max(from, span.Start);
                const int end = std::min(to, span.End);
                if (start < end) {
                    out.AddText(StoredText(span.Shown.mid(start - span.Start, end - start), out.CodePage), text->Style,
                                newParagraph, para.Style);
                    newParagraph = false;
                }
            } else if (const auto* picture = std::get_if<TPicture>(&item)) {
                // A picture is taken only when the selection covers both its start and its end.
                if (span.Start >= from && span.End <= to) {
                    out.AddPicture(*picture, newParagraph, para.Style);
                    newParagraph = false;
                }
            } else if (const auto* tablePtr = std::get_if<std::unique_ptr<TTable>>(&item)) {
                const TTable& table = **tablePtr;
                // A table the selection does not reach is skipped; its Start is one before its
                // first cell, as EmitDocument sets it.
                if (span.End <= from || span.Start >= to)
                    continue;
                // Within one cell: that cell's selected content, without the table around it.
                bool inOneCell = false;
                for (std::size_t c = 0; c < span.CellRanges.size(); ++c) {
                    const auto [cellStart, cellEnd] = span.CellRanges[c];
                    // c counts cells row by row, so with 3 columns c = 4 is row 1, column 1.
                    if (from >= cellStart && to <= cellEnd) {
                        const int row = static_cast<int>(c) / table.ColCount();
                        const int col = static_cast<int>(c) % table.ColCount();
                        // The cell's spans hold positions in the same QTextDocument, so from and
                        // to apply unchanged in the recursion.
                        ExtractSelection(table.Cell(row, col).Document, span.Cells[c], from, to, out);
                        inOneCell = true;
                        break;
                    }
                }
                if (inOneCell) {
                    newParagraph = true;
                    continue;
                }
                // Otherwise every row the selection overlaps, from the first to the last, is
                // copied whole; a row spans from its first cell's start to its last cell's end.
                int firstRow = -1, lastRow = -1;
                for (int r = 0; r < table.RowCount(); ++r) {
                    const int rowStart =
                        span.CellRanges[static_cast<std::size_t>(r * table.ColCount())].first;
                    const int rowEnd =
                        span.CellRanges[static_cast<std::size_t>(r * table.ColCount() + table.ColCount() - 1)]
                            .second;
                    if (rowEnd >= from && rowStart < to) {
                        if (firstRow < 0)
                            firstRow = r;
                        lastRow = r;
                    }
                }
                if (firstRow >= 0)
                    out.AddTable(CloneRows(table, firstRow, lastRow - firstRow + 1), para.Style);
                newParagraph = true;
            }
        }
        // An empty paragraph has no items, so it is added here when it starts inside the
        // selection; the check at the loop's top already dropped those at or after to.
        if (paraSpan.Start == paraSpan.End && paraSpan.Start >= from)
            out.AddText(std::string(), TextStyleNormal, true, para.Style); // an empty line taken along
    }
}

} // namespace

TRichView::TRichView(QWidget* parent) : QTextBrowser(parent), FStyle(&DefaultStyle) {
    setReadOnly(true);
    setOpenLinks(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    document()->setDocumentMargin(8); // text that touches the frame is hard to read
    document()->setUndoRedoEnabled(false);
    // FStyle already points to DefaultStyle, so CharFormat works before any caller's SetStyle;
    // this call sets the document's default font.
    SetStyle(DefaultStyle);
}

TRichView::~TRichView() = default;

void TRichView::SetStyle(const TRVStyle& style) {
    // Only the pointer is kept, so style must outlive the view; text already shown keeps its
    // explicit formats until the next Format.
    FStyle = &style;
    QFont font(FromAnsi(style.FontName));
    font.setPointSize(style.FontSizePt);
    document()->setDefaultFont(font);
}

// Every text run gets the style sheet's family and size explicitly; only TextStyleBold differs,
// and only by weight.
QTextCharFormat TRichView::CharFormat(int textStyle) const {
    QTextCharFormat format;
    format.setFontFamilies({FromAnsi(FStyle->FontName)});
    format.setFontPointSize(FStyle->FontSizePt);
    format.setFontWeight(textStyle == TextStyleBold ? QFont::Bold : QFont::Normal);
    return format;
}

void TRichView::Clear() {
    FDocument.Clear();
    FSpans = TDocSpans();
    FPictureCount = 0;
    document()->clear();
}

void TRichView::Format() {
    // The Qt document, picture numbering and spans are cleared together, so the spans describe
    // exactly what EmitDocument now inserts.
    document()->clear();
    FPictureCount = 0;
    FSpans = TDocSpans();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    EmitDocument(cursor, FDocument, FSpans, true);
    cursor.endEditBlock();
    SetCaretToStart();
}

// Inserts source at cursor and fills spans with the positions each paragraph and item took,
// recursing with a fresh cursor and spans for each table cell. freshBlock means the cursor's block
// is still empty and can take the first paragraph's format instead of a new block.
void TRichView::EmitDocument(QTextCursor& cursor, const TRichDocument& source, TDocSpans& spans,
                             bool freshBlock) {
    for (const TParagraph& para : source.Paragraphs()) {
        TParaSpan paraSpan;
        const bool tableParagraph =
            !para.Items.empty() && std::holds_alternative<std::unique_ptr<TTable>>(para.Items.front());
        // A table goes at the end of the block before it (Qt keeps a block before and after a
        // frame); every other paragraph is a block of its own.
        if (!tableParagraph) {
            // Example: Format passes freshBlock true, so the first paragraph reuses the document's
            // initial block; each later paragraph inserts a block, which takes one position.
            if (freshBlock)
                cursor.setBlockFormat(BlockFormat(para.Style));
            else
                cursor.insertBlock(BlockFormat(para.Style), CharFormat(TextStyleNormal));
        }
        freshBlock = false;
        paraSpan.Start = cursor.position();
        for (const TItem& item : para.Items) {
            TItemSpan span;
            span.Start = cursor.position();
            if (const auto* text = std::get_if<TTextItem>(&item)) {
                span.Shown = ShownText(text->Text, FDocument.CodePage); // table cells too: the view's page
                const QTextCharFormat format = CharFormat(text->Style);
                // Each separator from ShownText becomes a new block in the paragraph's format, so
                // one text item can span several blocks.
                const QStringList pieces = span.Shown.split(QChar::ParagraphSeparator);
                for (int i = 0; i < pieces.size(); ++i) {
                    if (i > 0)
                        cursor.insertBlock(BlockFormat(para.Style), format);
                    cursor.insertText(pieces[i], format);
                }
            } else if (const auto* picture = std::get_if<TPicture>(&item)) {
                // Each picture gets a new numbered resource URL; Format and Clear reset
                // FPictureCount, so the numbering restarts with each fill.
                const QString name = QStringLiteral("orvane-picture:%1").arg(++FPictureCount);
                document()->addResource(QTextDocument::ImageResource, QUrl(name), PictureImage(*picture));
                QTextImageFormat format;
                format.setName(name);
                if (picture->Width > 0 && picture->Height > 0) {
                    format.setWidth(picture->Width);
                    format.setHeight(picture->Height);
                }
                if (picture->VAlign == TVAlign::Middle)
                    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                cursor.insertImage(format);
            } else if (const auto* tablePtr = std::get_if<std::unique_ptr<TTable>>(&item)) {
                const TTable& table = **tablePtr;
                QTextTableFormat format;
                format.setBorder(table.BorderWidth);
                format.setBorderStyle(table.BorderWidth > 0 ? QTextFrameFormat::BorderStyle_Solid
                                                            : QTextFrameFormat::BorderStyle_None);
                format.setCellPadding(table.CellPadding);
                // Qt's table format has a single spacing value, so the larger of the two border
                // spacings is used.
                format.setCellSpacing(std::max(table.BorderHSpacing, table.BorderVSpacing));
                format.setAlignment(para.Style == ParaStyleCentered ? Qt::AlignHCenter : Qt::AlignLeft);
                format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
                QList<QTextLength> widths;
                // A column is fixed at the largest BestWidth among its cells; when none is
                // positive it is left variable.
                for (int c = 0; c < table.ColCount(); ++c) {
                    int best = 0;
                    for (int r = 0; r < table.RowCount(); ++r)
                        best = std::max(best, table.Cell(r, c).BestWidth);
                    widths << (best > 0 ? QTextLength(QTextLength::FixedLength, best)
                                        : QTextLength(QTextLength::VariableLength, 0));
                }
                format.setColumnWidthConstraints(widths);
                QTextTable* shown = cursor.insertTable(table.RowCount(), table.ColCount(), format);
                // Start is moved one position before the first cell, so the table's span also
                // covers the position that opens it.
                span.Start = shown->firstPosition() - 1;
                for (int r = 0; r < table.RowCount(); ++r)
                    for (int c = 0; c < table.ColCount(); ++c) {
                        QTextTableCell cell = shown->cellAt(r, c);
                        QTextCursor cellCursor = cell.firstCursorPosition();
                        TDocSpans cellSpans;
                        // Each cell is emitted with freshBlock true, because a new cell already
                        // holds an empty block.
                        EmitDocument(cellCursor, table.Cell(r, c).Document, cellSpans, true);
                        span.Cells.push_back(std::move(cellSpans));
                        // CellRanges holds each cell's first and last positions, row by row, in
                        // step with span.Cells and the index c in ExtractSelection.
                        span.CellRanges.emplace_back(cell.firstPosition(), cell.lastPosition());
                    }
                cursor.setPosition(shown->lastPosition() + 1);
                freshBlock = true; // the block Qt keeps after the table takes the next paragraph
            }
            span.End = cursor.position();
            paraSpan.Items.push_back(std::move(span));
        }
        paraSpan.End = cursor.position();
        spans.Paras.push_back(std::move(paraSpan));
    }
}

void TRichView::ScrollToTop() {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void TRichView::SetCaretToStart() {
    moveCursor(QTextCursor::Start);
}

void TRichView::SetCaretToEnd() {
    moveCursor(QTextCursor::End);
}

bool TRichView::SearchText(const std::string& text, int options) {
    if (text.empty())
        return false;
    QTextDocument::FindFlags flags;
    if (options & soMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options & soWholeWord)
        flags |= QTextDocument::FindWholeWords;
    // The search is backward unless soDown is set; it starts from the current cursor, so repeated
    // calls step from one match to the next.
    if (!(options & soDown))
        flags |= QTextDocument::FindBackward;
    // The search text is converted with the document's code page, the same way the shown text was
    // converted.
    const QTextCursor found = document()->find(FromCodePage(text, FDocument.CodePage), textCursor(), flags);
    if (found.isNull())
        return false;
    setTextCursor(found);
    ensureCursorVisible();
    return true;
}

bool TRichView::HasSelection() const {
    return textCursor().hasSelection();
}

TRichDocument TRichView::SelectionDocument() const {
    TRichDocument selection;
    selection.CodePage = FDocument.CodePage;
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        ExtractSelection(FDocument, FSpans, cursor.selectionStart(), cursor.selectionEnd(), selection);
    return selection;
}

std::string TRichView::SelectedText() const {
    std::string text = SelectionDocument().PlainText();
    // The last paragraph's break belongs to the copy only when it was selected.
    const QTextCursor cursor = textCursor();
    // The break is kept only when the selection ends exactly at the start of a block, for example
    // a whole line selected into the next block; a selection ending mid-line drops a trailing CR
    // LF.
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    const bool breakSelected = cursor.selectionEnd() == last.position() && cursor.selectionEnd() > 0 &&
                               cursor.selectionStart() < cursor.selectionEnd();
    if (!breakSelected && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.erase(text.size() - 2);
    return text;
}

void TRichView::CopySelection() {
    copy();
}

QMimeData* TRichView::createMimeDataFromSelection() const {
    // The caller takes ownership; when nothing is selected, an empty QMimeData is returned.
    auto* data = new QMimeData;
    if (!HasSelection())
        return data;
    QString plain = FromCodePage(SelectedText(), FDocument.CodePage);
    // The clipboard's plain text uses LF line ends. The RTF is built from the same extracted
    // selection and offered under both common RTF MIME types.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    data->setText(plain);
    const QByteArray rtf = QByteArray::fromStdString(DocumentToRtf(SelectionDocument(), *FStyle));
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    return data;
}

void TRichView::SetPopupMenu(QMenu* menu) {
    FPopupMenu = menu;
}

void TRichView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A right click outside the selection drops it (and puts the caret there); inside it,
        // the selection stays for the menu's Copy.
        const QTextCursor at = cursorForPosition(event->position().toPoint());
        const QTextCursor current = textCursor();
        if (!current.hasSelection() || at.position() < current.selectionStart() ||
            at.position() > current.selectionEnd())
            setTextCursor(at);
        event->accept();
        return;
    }
    QTextBrowser::mousePressEvent(event);
}

void TRichView::contextMenuEvent(QContextMenuEvent* event) {
    if (FPopupMenu) {
        FPopupMenu->exec(event->globalPos());
        return;
    }
    QMenu menu(this);
    // Captions come from the localization store as Windows-1252 and pass through FromAnsi; Copy is
    // enabled only while something is selected.
    QAction* copyAction =
        menu.addAction(FromAnsi(LocalizedText("aEditCopy")), this, &TRichView::CopySelection);
    copyAction->setEnabled(HasSelection());
    menu.addAction(FromAnsi(LocalizedText("aEditSelectAll")), this, &QTextEdit::selectAll);
    menu.addSeparator();
    menu.addAction(FromAnsi(LocalizedText("aEditFind")), this, &TRichView::FindRequested);
    menu.exec(event->globalPos());
}
