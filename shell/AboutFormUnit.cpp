/*
 * The About box fills its content in code: a fixed size, the program icon drawn at 32 pixels, the
 * title, and a link label. A click on the link label opens ProductWebPage through ShellOpen.
 * Escape closes the box through accept. ProgramIconPixmap draws the icon in proportion to any
 * size, and ProgramIcon gathers several sizes into one QIcon.
 */
#include "shell/AboutFormUnit.h"

#include "shell/FormatterLocalizationStore.h"
#include "shell/MessageDialog.h"
#include "shell/QtRoutines.h"
#include "shell/Routines.h"

#include "ui_AboutForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TAboutForm::TAboutForm(QWidget* owner)
    : TUIStateForm(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FUi(std::make_unique<Ui::AboutForm>()) {
    FUi->setupUi(this);
    // The size is fixed in pixels; the window hint together with it keeps the box from being
    // resized.
    setFixedSize(430, 140);
    FUi->AppIcon->setPixmap(ProgramIconPixmap(32));
    FUi->ApplicationTiitle->setText(QStringLiteral("Orvane 3.0"));
    FUi->LinkLabel->setText(QString::fromLatin1(ProductWebPage));
    FUi->LinkLabel->installEventFilter(this);
    connect(FUi->OK, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutForm::~TAboutForm() = default;

QLabel* TAboutForm::LinkLabel() const {
    return FUi->LinkLabel;
}

QLabel* TAboutForm::ApplicationTitle() const {
    return FUi->ApplicationTiitle;
}

void TAboutForm::CorpLClick() {
    if (!ShellOpen(ProductWebPage))
        ShowError(this, LocalizedText("BROWSER_ERROR"));
}

// Escape calls reject, so the box always ends as Accepted.
void TAboutForm::reject() {
    accept();
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FUi->LinkLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        CorpLClick();
        return true;
    }
    return TUIStateForm::eventFilter(watched, event);
}

void TAboutForm::showEvent(QShowEvent* event) {
    TUIStateForm::showEvent(event);
    // Over the main window, whoever the owner is.
    QWidget* mainWindow = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // The box is centred over the owner's top-level window, or over the active window when it has
    // no parent, but never over itself.
    if (mainWindow && mainWindow != this)
        CenterOverOwner(*this, mainWindow);
}

QPixmap ProgramIconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All shapes scale with the size. At 32 pixels the sheet is inset 6% (1.92 pixels) on each
    // side, with corner radii of 5.12.
    const qreal s = size;
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.16, s * 0.16);
    painter.fillPath(sheet, QColor(0x1f, 0x5f, 0xa8));
    // A numbered list: three lines, each led by a dot.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // The three rows sit at 28%, 50% and 72% of the height; at 32 pixels that is y = 8.96, 16
        // and 23.04.
        const qreal y = s * (0.28 + 0.22 * i);
        painter.setBrush(QColor(0xff, 0xc8, 0x3d));
        painter.drawEllipse(QPointF(s * 0.27, y), s * 0.07, s * 0.07);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(s * 0.4, y - s * 0.05, s * 0.4, s * 0.1), s * 0.04, s * 0.04);
    }
    return pixmap;
}

QIcon ProgramIcon() {
    // The icon holds 16, 32, 48 and 64 pixel versions for Qt to choose from.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(ProgramIconPixmap(size));
    return icon;
}
