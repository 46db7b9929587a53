/*
 * Shows message boxes that take Windows-style style flags and return Windows-style button IDs. The
 * Ask and Show helpers fix the caption and the icon and button flags, then pass through
 * ShowCenteredMessageBox to DialogService(). RunQtMessageBox builds a QMessageBox from the flags,
 * centers it over the owner's window, and maps the button that closed it back to an ID.
 */
#include "shell/MessageDialog.h"

#include "shell/QtRoutines.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QSize>

int AskYesNoCancel(QWidget* owner, const std::string& text) {
    return ShowCenteredMessageBox(owner, text, MessageBoxCaption, MB_YESNOCANCEL | MB_ICONWARNING);
}

int AskYesNo(QWidget* owner, const std::string& text) {
    return ShowCenteredMessageBox(owner, text, MessageBoxCaption, MB_YESNO | MB_ICONWARNING);
}

int ShowError(QWidget* owner, const std::string& text) {
    return ShowCenteredMessageBox(owner, text, MessageBoxCaption, MB_OK | MB_ICONERROR);
}

int ShowWarning(QWidget* owner, const std::string& text) {
    return ShowCenteredMessageBox(owner, text, MessageBoxCaption, MB_OK | MB_ICONWARNING);
}

int ShowInformation(QWidget* owner, const std::string& text) {
    return ShowCenteredMessageBox(owner, text, MessageBoxCaption, MB_OK | MB_ICONINFORMATION);
}

int ShowCenteredMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                           unsigned style) {
    return DialogService().ShowMessage(owner, text, caption, style);
}

// Centers the box on the owner, then keeps it 10 pixels inside a work area whose origin is taken
// as 0,0. Example: owner at 100,100 sized 800x600 and box 300x200 give x = 900 - 400 - 150 = 350
// and y = 700 - 300 - 100 = 300, which fit a 1920x1080 area unchanged. The left clamp runs last,
// so a box wider than the area ends up at x = 10.
QPoint MessageBoxPosition(const QRect& owner, const QSize& box, const QSize& workArea) {
    // The owner's right and bottom are exclusive, as in a window rectangle.
    const int ownerRight = owner.left() + owner.width();
    const int ownerBottom = owner.top() + owner.height();
    int x = ownerRight - owner.width() / 2 - box.width() / 2;
    int y = ownerBottom - owner.height() / 2 - box.height() / 2;
    if (x + box.width() > workArea.width() - 10)
        x = workArea.width() - box.width() - 10;
    if (x < 10)
        x = 10;
    if (y + box.height() > workArea.height() - 10)
        y = workArea.height() - box.height() - 10;
    if (y < 10)
        y = 10;
    return QPoint(x, y);
}

namespace {

// Its size is settled in QMessageBox's own showEvent, which runs before the window appears on
// the screen: that is where it can be placed without being seen to jump.
class TCenteredMessageBox : public QMessageBox {
public:
    TCenteredMessageBox(QWidget* owner, const QRect& ownerRect) : QMessageBox(owner), FOwnerRect(ownerRect) {}

protected:
    void showEvent(QShowEvent* event) override {
        // The base class settles the size first, so frameGeometry() is measured after that.
        QMessageBox::showEvent(event);
        // Placement happens on the first show only.
        if (FPlaced)
            return;
        FPlaced = true;
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return; // nowhere to measure: where Qt put it
        move(MessageBoxPosition(FOwnerRect, frameGeometry().size(), screen->availableGeometry().size()));
    }

private:
    QRect FOwnerRect;
    bool FPlaced = false;
};

// Without an owner, the box centers on the primary screen's available area. With no screen at all,
// the rectangle is empty.
QRect OwnerRect(const QWidget* owner) {
    if (owner)
        return owner->window()->frameGeometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

int RunQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) {
    // The parent is the owner's top-level window, not the widget passed in.
    TCenteredMessageBox box(owner ? owner->window() : nullptr, OwnerRect(owner));
    box.setWindowTitle(FromAnsi(caption));
    box.setText(FromAnsi(text));
    // Plain text, so markup-like characters in the message are shown as typed.
    box.setTextFormat(Qt::PlainText);
    // The high nibble holds the icon flags and the low nibble holds the button flags. Any
    // unmatched icon value falls back to Question.
    switch (style & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::Question);
        break;
    }
    int closed; // what closing the box without a button means
    switch (style & 0x0F) {
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        closed = IDCANCEL;
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        closed = IDNO;
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        closed = IDOK;
        break;
    }
    // Any result other than the four buttons maps to the value chosen for closing the box without
    // a button.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return closed;
    }
}
