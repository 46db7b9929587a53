// The rich-text view: showing a document, selecting, copying and searching.
#include "QtTestSupport.h"

#include "model/TextArea.h"
#include "shell/QtRichView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

constexpr int LetterWidth = 24;

// A question as the views show it: prefix and text, the choices as a table with a narrow
// letter column and no borders, a picture, and a centred line.
class RichViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 0));
        const auto file = FFolder.Path() / "picture.jpg";
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG", 100));

        TRichDocument& doc = FView.Document();
        doc.AddText("Q1. ", TextStyleBold, true);
        doc.AddText("Which command lists files?", TextStyleNormal, false);
        doc.AddText("", TextStyleNormal, true);
        auto table = std::make_unique<TTable>(2, 2);
        table->CellPadding = table->BorderWidth = table->BorderHSpacing = table->BorderVSpacing = 0;
        const char* rows[2][2] = {{"A.", "ls -la"}, {"B.", "dir /w"}};
        for (int r = 0; r < 2; ++r) {
            table->Cell(r, 0).BestWidth = LetterWidth;
            table->Cell(r, 0).Document.AddText(rows[r][0], TextStyleBold, true);
            table->Cell(r, 1).Document.AddText(rows[r][1], TextStyleNormal, true);
        }
        doc.AddTable(std::move(table));
        doc.AddText("", TextStyleNormal, true);
        doc.AddPicture(TPicture::LoadJpeg(file), true);
        doc.AddText("Answer: A", TextStyleNormal, true, ParaStyleCentered);
        FView.resize(400, 300);
        FView.show();
        FView.Format();
    }

    // Selects the document positions [from, to).
    void Select(int from, int to) {
        QTextCursor cursor(FView.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        FView.setTextCursor(cursor);
    }
    int PositionOf(const QString& text) const { return FView.document()->find(text).selectionStart(); }
    QTextTable* Table() const {
        for (QTextFrame* frame : FView.document()->rootFrame()->childFrames())
            if (auto* table = qobject_cast<QTextTable*>(frame))
                return table;
        return nullptr;
    }

    TTempFolder FFolder;
    TRichView FView;
};

} // namespace

TEST_F(RichViewTest, ShowsTheTableWithANarrowLetterColumnThePictureAndTheStyles) {
    QTextTable* table = Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->format().border(), 0);
    // The choice text starts right behind the letter column.
    QAbstractTextDocumentLayout* layout = FView.document()->documentLayout();
    const qreal letterX = layout->blockBoundingRect(table->cellAt(0, 0).firstCursorPosition().block()).x();
    const qreal textX = layout->blockBoundingRect(table->cellAt(0, 1).firstCursorPosition().block()).x();
    EXPECT_NEAR(textX - letterX, LetterWidth, 2);
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().charFormat().fontWeight(), QFont::Bold);

    const QTextBlock answer = FView.document()->findBlock(PositionOf("Answer"));
    EXPECT_EQ(answer.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(QTextCursor(FView.document()->findBlock(0)).charFormat().fontWeight(), QFont::Bold);

    // The picture is drawn: a block of red pixels of about its size.
    const QImage shot = FView.viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 40 * 30 * 8 / 10);
    EXPECT_LT(red, 40 * 30 * 12 / 10);
}

TEST_F(RichViewTest, CopyOfEverythingGivesTheDocumentAsTextAndRtf) {
    FView.selectAll();
    std::string expected = FView.Document().PlainText();
    expected.erase(expected.size() - 2); // the last paragraph's break is not selectable
    EXPECT_EQ(FView.SelectedText(), expected);

    FView.CopySelection();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString::fromStdString(expected).replace("\r\n", "\n"));
    const QByteArray rtf = data->data("text/rtf");
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("dir /w"));
    EXPECT_TRUE(rtf.contains("\\jpegblip"));
    EXPECT_EQ(data->data("application/rtf"), rtf);
}

TEST_F(RichViewTest, CopyOfAPartTakesOnlyWhatIsSelected) {
    // From inside the question text into the table: Qt widens the selection over the whole
    // table, and the copy takes what is shown selected.
    Select(PositionOf("hich"), PositionOf("ls -la") + 2);
    const std::string text = FView.SelectedText();
    EXPECT_EQ(text.rfind("hich command lists files?\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("ls -la"), std::string::npos);
    EXPECT_NE(text.find("dir /w"), std::string::npos);
    EXPECT_EQ(text.find("Answer"), std::string::npos);
    const std::string rtf = DocumentToRtf(FView.SelectionDocument());
    EXPECT_EQ(rtf.find("Q1."), std::string::npos);
    EXPECT_EQ(rtf.find("jpegblip"), std::string::npos);
    EXPECT_NE(rtf.find("\\trowd"), std::string::npos);

    // Across the picture into the last line: the picture goes along, the table does not.
    Select(PositionOf("Answer") - 2, PositionOf("Answer") + 6);
    EXPECT_EQ(FView.SelectedText(), "\r\nAnswer");
    EXPECT_NE(DocumentToRtf(FView.SelectionDocument()).find("jpegblip"), std::string::npos);
    EXPECT_EQ(DocumentToRtf(FView.SelectionDocument()).find("dir"), std::string::npos);

    // Inside one cell: just that text, no table around it.
    Select(PositionOf("dir"), PositionOf("dir") + 3);
    EXPECT_EQ(FView.SelectedText(), "dir");
    EXPECT_EQ(DocumentToRtf(FView.SelectionDocument()).find("\\trowd"), std::string::npos);

    // A double click selects the word under the mouse.
    QTextCursor at(FView.document());
    at.setPosition(PositionOf("command") + 2);
    QTest::mouseDClick(FView.viewport(), Qt::LeftButton, {}, FView.cursorRect(at).center());
    EXPECT_EQ(FView.SelectedText(), "command");
}

TEST(RichViewSearchTest, FromTheCaretWithCaseWholeWordAndDirection) {
    TRichView view;
    view.Document().AddText("Alpha beta alphabet.", TextStyleNormal, true);
    view.Document().AddText("BETA beta", TextStyleNormal, true);
    view.Format();
    const int second = 21; // the second paragraph's first position
    struct TStep {
        bool FromStart, FromEnd;
        const char* Text;
        int Options;
        int Found; // start of the selected match, -1: not found (selection stays)
    };
    const TStep steps[] = {
        {true, false, "alpha", soDown, 0},
        {false, false, "alpha", soDown, 11}, // on from the selection
        {true, false, "alpha", soDown | soWholeWord, 0},
        {false, false, "alpha", soDown | soWholeWord, -1}, // "alphabet" is no whole word
        {true, false, "beta", soDown | soMatchCase, 6},
        {false, false, "beta", soDown | soMatchCase, second + 5}, // BETA skipped
        {false, true, "beta", 0, second + 5},                     // upwards from the end
        {false, false, "beta", 0, second},
        {false, false, "beta", soMatchCase, 6},
        {false, false, "ls", soDown, -1},
    };
    for (const TStep& s : steps) {
        if (s.FromStart)
            view.SetCaretToStart();
        if (s.FromEnd)
            view.SetCaretToEnd();
        const int before = view.textCursor().selectionStart();
        const bool found = view.SearchText(s.Text, s.Options);
        EXPECT_EQ(found, s.Found >= 0) << s.Text << " " << s.Options;
        if (found) {
            EXPECT_EQ(view.textCursor().selectionStart(), s.Found) << s.Text << " " << s.Options;
            EXPECT_EQ(view.SelectedText().size(), std::string(s.Text).size());
        } else {
            EXPECT_EQ(view.textCursor().selectionStart(), before);
        }
    }
}

TEST_F(RichViewTest, ARightClickOutsideTheSelectionDropsIt) {
    FView.setContextMenuPolicy(Qt::NoContextMenu); // no menu to wait for here
    Select(PositionOf("ls -la"), PositionOf("ls -la") + 6);
    QTextCursor inside(FView.document());
    inside.setPosition(PositionOf("ls -la") + 3);
    QTest::mousePress(FView.viewport(), Qt::RightButton, {}, FView.cursorRect(inside).center());
    QTest::mouseRelease(FView.viewport(), Qt::RightButton, {}, FView.cursorRect(inside).center());
    EXPECT_EQ(FView.SelectedText(), "ls -la");
    QTextCursor outside(FView.document());
    outside.setPosition(PositionOf("Answer") + 2);
    QTest::mousePress(FView.viewport(), Qt::RightButton, {}, FView.cursorRect(outside).center());
    QTest::mouseRelease(FView.viewport(), Qt::RightButton, {}, FView.cursorRect(outside).center());
    EXPECT_FALSE(FView.HasSelection());
}
